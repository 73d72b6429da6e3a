// The WinHTTP functions: argument checks, handle look-up, and either the
// operation on the calling thread or a task on the session's worker.

#include <new>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinHttp.h"
#include "WinHttp/WinHttpObjects.h"

using namespace Tovrash;
using WinHttp::Internet;
using WinHttp::Request;
using WinHttp::Session;

namespace {

// The live object of the wanted type, else null with the last error set.
template <typename T>
T* Lookup(HINTERNET handle, DWORD type) {
    Internet* object = Internet::GetObjectFromHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (object->GetHandleType() != type) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return static_cast<T*>(object);
}

BOOL Finish(DWORD error) {
    if (error == 0) return TRUE;
    SetLastError(error);
    return FALSE;
}

// Queues the operation on an asynchronous session; false for a synchronous one.
bool Queue(Request* request, void (*function)(Session::Task*), std::uintptr_t a0 = 0, std::uintptr_t a1 = 0,
           std::uintptr_t a2 = 0, std::uintptr_t a3 = 0, std::uintptr_t a4 = 0, std::uintptr_t a5 = 0) {
    Session* session = request->GetSession();
    if (!session->IsAsync()) return false;
    session->AddTask(new Session::Task{function, request, {a0, a1, a2, a3, a4, a5}});
    SetLastError(ERROR_IO_PENDING);
    return true;
}

template <typename T>
std::uintptr_t Word(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<std::uintptr_t>(value);
    else
        return static_cast<std::uintptr_t>(value);
}

}  // namespace

namespace Tovrash {

extern "C" {

HINTERNET WinHttpOpen(LPCWSTR agent, DWORD accessType, LPCWSTR proxyName, LPCWSTR, DWORD flags) {
    auto* session = new Session(agent, accessType, proxyName, flags);
    if (session->IsAsync() && !session->HasWorker()) {
        delete session;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return session->GetHandle();
}

HINTERNET WinHttpConnect(HINTERNET sessionHandle, LPCWSTR serverName, INTERNET_PORT port, DWORD reserved) {
    if (!serverName || reserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Session* session = Lookup<Session>(sessionHandle, WINHTTP_HANDLE_TYPE_SESSION);
    if (!session) return nullptr;
    return (new WinHttp::Connect(session, serverName, port))->GetHandle();
}

HINTERNET WinHttpOpenRequest(HINTERNET connectHandle, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                             LPCWSTR referrer, LPCWSTR*, DWORD flags) {
    auto* connection = Lookup<WinHttp::Connect>(connectHandle, WINHTTP_HANDLE_TYPE_CONNECT);
    if (!connection) return nullptr;
    auto* request = new Request(connection, verb ? verb : u"GET", objectName, version ? version : u"HTTP/1.1",
                                referrer, flags);
    if (!request->Init((flags & WINHTTP_FLAG_SECURE) != 0)) {
        delete request;
        SetLastError(ERROR_WINHTTP_INTERNAL_ERROR);
        return nullptr;
    }
    return request->GetHandle();
}

BOOL WinHttpAddRequestHeaders(HINTERNET handle, LPCWSTR headers, DWORD length, DWORD modifiers) {
    if (!headers) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Request* request = Lookup<Request>(handle, WINHTTP_HANDLE_TYPE_REQUEST);
    if (!request) return FALSE;
    return request->AddHeaders(headers, length, modifiers);
}

BOOL WinHttpSendRequest(HINTERNET handle, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                        DWORD optionalLength, DWORD totalLength, DWORD_PTR context) {
    Request* request = Lookup<Request>(handle, WINHTTP_HANDLE_TYPE_REQUEST);
    if (!request) return FALSE;
    if (Queue(request, Request::AsyncSendRequest, Word(headers), Word(headersLength), Word(optional),
              Word(optionalLength), Word(totalLength), Word(context)))
        return TRUE;
    return Finish(request->SendRequest(headers, headersLength, optional, optionalLength, totalLength, context));
}

BOOL WinHttpWriteData(HINTERNET handle, LPCVOID data, DWORD length, LPDWORD written) {
    Request* request = Lookup<Request>(handle, WINHTTP_HANDLE_TYPE_REQUEST);
    if (!request) return FALSE;
    if (Queue(request, Request::AsyncWriteData, Word(data), Word(length))) return TRUE;
    return Finish(request->WriteData(data, length, written));
}

BOOL WinHttpReceiveResponse(HINTERNET handle, LPVOID reserved) {
    Request* request = Lookup<Request>(handle, WINHTTP_HANDLE_TYPE_REQUEST);
    if (!request) return FALSE;
    if (Queue(request, Request::AsyncReceiveResponse, Word(reserved))) return TRUE;
    return Finish(request->ReceiveResponse());
}

BOOL WinHttpReadData(HINTERNET handle, LPVOID buffer, DWORD length, LPDWORD read) {
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Request* request = Lookup<Request>(handle, WINHTTP_HANDLE_TYPE_REQUEST);
    if (!request) return FALSE;
    if (Queue(request, Request::AsyncReadData, Word(buffer), Word(length), Word(read))) return TRUE;
    return Finish(request->ReadData(buffer, length, read));
}

BOOL WinHttpQueryHeaders(HINTERNET handle, DWORD infoLevel, LPCWSTR name, LPVOID buffer, LPDWORD length,
                         LPDWORD index) {
    if (!length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (infoLevel == WINHTTP_QUERY_CUSTOM && !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Request* request = Lookup<Request>(handle, WINHTTP_HANDLE_TYPE_REQUEST);
    if (!request) return FALSE;
    return request->QueryHeaders(infoLevel, name, buffer, length, index);
}

BOOL WinHttpQueryOption(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD length) {
    Internet* object = Internet::GetObjectFromHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return object->QueryOption(option, buffer, length);
}

BOOL WinHttpSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
    Internet* object = Internet::GetObjectFromHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return object->SetOption(option, buffer, length);
}

WINHTTP_STATUS_CALLBACK WinHttpSetStatusCallback(HINTERNET handle, WINHTTP_STATUS_CALLBACK callback,
                                                 DWORD notificationFlags, DWORD_PTR) {
    Internet* object = Internet::GetObjectFromHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WINHTTP_INVALID_STATUS_CALLBACK;
    }
    return object->SetCallback(callback, notificationFlags);
}

BOOL WinHttpCloseHandle(HINTERNET handle) {
    Internet* object = Internet::GetObjectFromHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    delete object;
    return TRUE;
}

}  // extern "C"

}  // namespace Tovrash
