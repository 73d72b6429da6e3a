#pragma once
// Links between objects by name. A proxy is the typed face of one pointer
// member; a link request waits in the resolver's lists, holding a copy of
// the proxy, until the database its text names is loaded.
// Loaders on any thread make requests; the thread that loads the target
// resolves them. The lists change only under their semaphores, and the request
// free list is thread-safe.

#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PFreeList.h"
#include "ZNDX/Core/PList.h"
#include "ZNDX/Core/PMemory.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PObject;
class PLinkRequestBase;
class PCloneLinkRequestBase;

class PLinkProxyBase {
public:
    explicit PLinkProxyBase(void* member) : m_member(member) {}
    virtual ~PLinkProxyBase() = default;

    virtual void set(PObject* object) const = 0;
    virtual PObject* get() const = 0;
    virtual const PElement& getLinkProxyType() const = 0;
    // The same declared type and the same member.
    virtual bool referencesSameLink(const PLinkProxyBase& other) const {
        return &other.getLinkProxyType() == &getLinkProxyType() && other.m_member == m_member;
    }
    // Null when the request's storage cannot be had.
    virtual PLinkRequestBase* makeLinkRequest(PObject* holder, const char* text) const = 0;
    virtual PCloneLinkRequestBase* makeCloneLinkRequest(PObject* holder, PObject* source) const = 0;

    void* getMember() const { return m_member; }

protected:
    void* m_member;
};

class PLinkRequestBase : public PSimpleListElement<PLinkRequestBase> {
public:
    // The text is copied; null when constructed with null or the copy fails.
    PLinkRequestBase(PObject* holder, const char* text);
    virtual ~PLinkRequestBase();
    PLinkRequestBase(const PLinkRequestBase&) = delete;
    PLinkRequestBase& operator=(const PLinkRequestBase&) = delete;

    virtual const PLinkProxyBase& getLinkProxy() const = 0;
    virtual void setLinkProxy(const PLinkProxyBase& proxy) = 0;

    // Storage is an item of s_freeList; null without it.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* memory) noexcept;

    // 13 when the free list cannot be made.
    static PResult initialize(unsigned itemsPerBlock);
    static void terminate();

    PObject* m_holder;
    PObject* m_target = nullptr;
    char* m_text = nullptr;

    static PFreeListThreadSafe* s_freeList;
    static constexpr unsigned kItemSize = 64;
};

class PCloneLinkRequestBase : public PSimpleListElement<PCloneLinkRequestBase> {
public:
    PCloneLinkRequestBase(PObject* holder, PObject* source) : m_source(source), m_holder(holder) {}
    virtual ~PCloneLinkRequestBase() = default;
    PCloneLinkRequestBase(const PCloneLinkRequestBase&) = delete;
    PCloneLinkRequestBase& operator=(const PCloneLinkRequestBase&) = delete;

    virtual const PLinkProxyBase& getLinkProxy() const = 0;

    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* memory) noexcept;

    static PResult initialize(unsigned itemsPerBlock);
    static void terminate();

    PObject* m_source;
    PObject* m_holder;

    static PFreeList* s_freeList;
    static constexpr unsigned kItemSize = 48;
};

template <class T>
class PLinkProxy : public PLinkProxyBase {
public:
    explicit PLinkProxy(T** member) : PLinkProxyBase(member) {}

    void set(PObject* object) const override { *static_cast<T**>(m_member) = static_cast<T*>(object); }
    PObject* get() const override { return *static_cast<T**>(m_member); }
    const PElement& getLinkProxyType() const override { return T::s_element; }
    PLinkRequestBase* makeLinkRequest(PObject* holder, const char* text) const override;
    PCloneLinkRequestBase* makeCloneLinkRequest(PObject* holder, PObject* source) const override;
};

template <class T>
class PLinkRequest : public PLinkRequestBase {
public:
    PLinkRequest(PObject* holder, const char* text, const PLinkProxy<T>& proxy)
        : PLinkRequestBase(holder, text), m_proxy(proxy) {}
    const PLinkProxyBase& getLinkProxy() const override { return m_proxy; }
    void setLinkProxy(const PLinkProxyBase& proxy) override { m_proxy = PLinkProxy<T>(static_cast<T**>(proxy.getMember())); }

private:
    PLinkProxy<T> m_proxy;
};

template <class T>
class PCloneLinkRequest : public PCloneLinkRequestBase {
public:
    PCloneLinkRequest(PObject* holder, PObject* source, const PLinkProxy<T>& proxy)
        : PCloneLinkRequestBase(holder, source), m_proxy(proxy) {}
    const PLinkProxyBase& getLinkProxy() const override { return m_proxy; }

private:
    PLinkProxy<T> m_proxy;
};

template <class T>
PLinkRequestBase* PLinkProxy<T>::makeLinkRequest(PObject* holder, const char* text) const {
    static_assert(sizeof(PLinkRequest<T>) <= PLinkRequestBase::kItemSize, "one free-list item per request");
    return new PLinkRequest<T>(holder, text, *this);
}

template <class T>
PCloneLinkRequestBase* PLinkProxy<T>::makeCloneLinkRequest(PObject* holder, PObject* source) const {
    static_assert(sizeof(PCloneLinkRequest<T>) <= PCloneLinkRequestBase::kItemSize, "one free-list item per request");
    return new PCloneLinkRequest<T>(holder, source, *this);
}

// How links are made while objects are set up or cloned.
class PLinkHandler {
public:
    virtual ~PLinkHandler() = default;
    virtual PResult linkHandlerFn(PObject* holder, PObject* target, PLinkProxyBase& proxy) = 0;
    virtual PResult addClone(const PObject*, PObject*) { return PRESULT_OK; }
};

// Links at once through the resolver.
class PLinkHandlerLinkResolver : public PLinkHandler {
public:
    PResult linkHandlerFn(PObject* holder, PObject* target, PLinkProxyBase& proxy) override;
    static PLinkHandlerLinkResolver s_singleton;
};

// A database that asked for another by name; counted, never completed.
class PDatabaseRequest : public PMemoryBase, public PSimpleListElement<PDatabaseRequest> {
public:
    static PElement s_element;
    virtual const PElement& getType() const { return s_element; }
    virtual bool isType(const PElement& element) const { return s_element.isA(element); }
    virtual ~PDatabaseRequest();

    unsigned m_state = 0;
    char* m_name = nullptr;
    class PDatabase* m_requester = nullptr;
    unsigned m_reserved0 = 0;
    unsigned m_referenceCount = 0;
    unsigned m_reserved1 = 0;
};

class PLinkRequestTraversal {
public:
    enum PLinkResolverListID { TO_RESOLVE = 0, UNRESOLVABLE = 1, IN_RESOLUTION = 2 };
    virtual ~PLinkRequestTraversal() = default;
    // False ends the walk of that list.
    virtual bool requestCallback(const PLinkRequestBase& request, PLinkResolverListID list) = 0;
};

}  // namespace ZNDX
