#pragma once

#include <memory>

namespace Doc {

// An owned, optional part of a value: copying the owner copies the part
// (no sharing, so a copy handed to another thread shares no mutable state).
// For parts most values do not have, kept apart to keep the value small.
template <class T> class CopiedPtr
{
public:
    CopiedPtr() = default;
    CopiedPtr(const CopiedPtr& other) : m_part(other.m_part ? std::make_unique<T>(*other.m_part) : nullptr) {}
    CopiedPtr(CopiedPtr&&) noexcept = default;
    CopiedPtr& operator=(const CopiedPtr& other)
    {
        if (this != &other)
            m_part = other.m_part ? std::make_unique<T>(*other.m_part) : nullptr;
        return *this;
    }
    CopiedPtr& operator=(CopiedPtr&&) noexcept = default;

    explicit operator bool() const { return m_part != nullptr; }
    T* operator->() const { return m_part.get(); }
    T& operator*() const { return *m_part; }
    // The part, made with its defaults when there is none yet.
    T& make()
    {
        if (!m_part)
            m_part = std::make_unique<T>();
        return *m_part;
    }
    void set(const T& part) { m_part = std::make_unique<T>(part); }
    void reset() { m_part.reset(); }

private:
    std::unique_ptr<T> m_part;
};

} // namespace Doc
