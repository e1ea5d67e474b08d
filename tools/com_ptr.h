// An owning interface pointer: holds one reference and releases it once, so every early return
// of the tool's configuration code leaves no reference behind.
#pragma once

namespace lfxhost {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            pointer_ = other.pointer_;
            other.pointer_ = nullptr;
        }
        return *this;
    }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // Releases what is held and returns the slot for an out parameter.
    T** Receive() {
        Reset();
        return &pointer_;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

    // Takes over a reference the caller owns.
    void Attach(T* pointer) {
        Reset();
        pointer_ = pointer;
    }

    void Reset() {
        if (pointer_ != nullptr) {
            T* held = pointer_;
            pointer_ = nullptr;
            held->Release();
        }
    }

private:
    T* pointer_ = nullptr;
};

}  // namespace lfxhost
