#pragma once
// Reference-counted base of every shared object (scenes, actors, shapes, documents)
// and the one pointer type that holds such references.

#include <cstdint>
#include <utility>

class CRefObject {
public:
    CRefObject() = default;
    CRefObject(const CRefObject&) : m_nRefCount(0) {}  // a copy is a new object
    CRefObject& operator=(const CRefObject&) { return *this; }
    virtual ~CRefObject() = default;

    void AddRef() { ++m_nRefCount; }
    // The release that takes the count from 1 to 0 deletes the object.
    void Release() {
        if (m_nRefCount-- == 1) delete this;
    }
    uint32_t GetRefCount() const { return m_nRefCount; }

private:
    uint32_t m_nRefCount = 0;
};

// Holds one reference to a CRefObject-derived object for as long as it points at it.
template <class T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(std::nullptr_t) {}
    CRefPtr(T* p) : m_p(p) { Acquire(); }
    CRefPtr(const CRefPtr& o) : m_p(o.m_p) { Acquire(); }
    CRefPtr(CRefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    CRefPtr(const CRefPtr<U>& o) : m_p(o.Get()) {
        Acquire();
    }
    ~CRefPtr() { Drop(); }

    CRefPtr& operator=(const CRefPtr& o) { return Reset(o.m_p); }
    CRefPtr& operator=(CRefPtr&& o) noexcept {
        if (this != &o) {
            Drop();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    CRefPtr& operator=(T* p) { return Reset(p); }
    CRefPtr& operator=(std::nullptr_t) { return Reset(nullptr); }

    // Takes the new reference before dropping the old one, so p may be the held object.
    CRefPtr& Reset(T* p = nullptr) {
        T* old = m_p;
        m_p = p;
        Acquire();
        if (old) old->Release();
        return *this;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const CRefPtr& a, const CRefPtr& b) { return a.m_p == b.m_p; }
    friend bool operator==(const CRefPtr& a, const T* b) { return a.m_p == b; }
    friend bool operator==(const CRefPtr& a, std::nullptr_t) { return a.m_p == nullptr; }

private:
    void Acquire() {
        if (m_p) static_cast<CRefObject*>(m_p)->AddRef();
    }
    void Drop() {
        if (m_p) static_cast<CRefObject*>(std::exchange(m_p, nullptr))->Release();
    }
    T* m_p = nullptr;
};

template <class T, class... Args>
CRefPtr<T> MakeRef(Args&&... args) {
    return CRefPtr<T>(new T(std::forward<Args>(args)...));
}
