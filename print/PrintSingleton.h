#pragma once
// The static init, destruct and instance of the print singletons: one
// instance made by init unless it exists, deleted by destruct, and a slot
// that never points at a deleted instance. The slot itself stays a plain
// static pointer of each class, defined in its own source file, so that
// every library and program sees the same one.

namespace Print {

//! Makes the instance with make() unless slot holds one.
template <class T, class Make>
void initSingleton(T*& slot, Make make)
{
    if (!slot)
        slot = make();
}

//! Deletes the instance (its destructor may still reach it through the
//! slot) and clears the slot.
template <class T>
void destructSingleton(T*& slot)
{
    delete slot;
    slot = nullptr;
}

//! For a destructor: clears the slot when it points at self.
template <class T>
void forgetSingleton(T*& slot, const T* self)
{
    if (slot == self)
        slot = nullptr;
}

} // namespace Print
