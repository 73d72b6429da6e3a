#pragma once
// A small copyable callable of a fixed signature: a free (or static)
// function, or a member function together with the object to call it on.
// Every call goes through a plain trampoline that gets the delegate, so a
// free function is never called as if it were a member of some object.

#include <cstdlib>
#include <type_traits>
#include <utility>

namespace vorn {

// Only a shape for member-function pointers of any class.
class VoDelegateGenericClass;

template <class R, class... A>
class VoDelegate {
    using Method = R (VoDelegateGenericClass::*)(A...);
    using Function = R (*)(A...);
    using Invoker = R (*)(const VoDelegate&, A...);

public:
    using Result = R;

    VoDelegate() = default;
    VoDelegate(Function function) {
        if (!function) return;
        m_invoker = &InvokeStaticFunction;
        m_target.function = function;
    }
    template <class C>
    VoDelegate(C* object, R (C::*method)(A...)) {
        if (!object || !method) return;
        m_invoker = &invokeMember<C, R (C::*)(A...)>;
        m_object = const_cast<void*>(static_cast<const volatile void*>(object));
        m_target.method = reinterpret_cast<Method>(method);
    }
    template <class C>
    VoDelegate(const C* object, R (C::*method)(A...) const) {
        if (!object || !method) return;
        m_invoker = &invokeMember<const C, R (C::*)(A...) const>;
        m_object = const_cast<void*>(static_cast<const volatile void*>(object));
        m_target.method = reinterpret_cast<Method>(method);
    }

    // A call of an empty delegate does nothing and gives a default result.
    R operator()(A... arguments) const { return m_invoker(*this, std::forward<A>(arguments)...); }

    bool isEmpty() const { return m_invoker == &invokeEmpty; }
    explicit operator bool() const { return !isEmpty(); }

    bool operator==(const VoDelegate& other) const {
        if (m_invoker != other.m_invoker || m_object != other.m_object) return false;
        if (m_invoker == &InvokeStaticFunction) return m_target.function == other.m_target.function;
        if (isEmpty()) return true;
        return m_target.method == other.m_target.method;
    }

    // The free-function trampoline.
    static R InvokeStaticFunction(const VoDelegate& self, A... arguments) {
        return self.m_target.function(std::forward<A>(arguments)...);
    }

private:
    template <class C, class M>
    static R invokeMember(const VoDelegate& self, A... arguments) {
        C* object = static_cast<C*>(self.m_object);
        const M method = reinterpret_cast<M>(self.m_target.method);
        return (object->*method)(std::forward<A>(arguments)...);
    }

    static R invokeEmpty(const VoDelegate&, A...) {
        if constexpr (std::is_void_v<R>) {
            return;
        } else if constexpr (std::is_default_constructible_v<R>) {
            return R();
        } else {
            std::abort();
        }
    }

    union Target {
        Function function;
        Method method;
    };

    Invoker m_invoker = &invokeEmpty;
    void* m_object = nullptr;
    Target m_target{};
};

// The argument types in order, then the result type. There is no
// five-argument form.
template <class R>
using VoDelegate0 = VoDelegate<R>;
template <class A1, class R>
using VoDelegate1 = VoDelegate<R, A1>;
template <class A1, class A2, class R>
using VoDelegate2 = VoDelegate<R, A1, A2>;
template <class A1, class A2, class A3, class R>
using VoDelegate3 = VoDelegate<R, A1, A2, A3>;
template <class A1, class A2, class A3, class A4, class R>
using VoDelegate4 = VoDelegate<R, A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5, class A6, class R>
using VoDelegate6 = VoDelegate<R, A1, A2, A3, A4, A5, A6>;

}  // namespace vorn
