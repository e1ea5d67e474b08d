// One ordered log of calls made into the fakes, shared by every fake of a test, so tests can check
// the order of calls across components, the enumerator and the stores.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class CallLog {
public:
    void Add(std::string entry) {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() const {
        std::lock_guard<std::mutex> guard(lock_);
        return entries_;
    }
    // Entries that start with `prefix`, in order.
    std::vector<std::string> Matching(const std::string& prefix) const {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::string> found;
        for (const auto& e : entries_)
            if (e.compare(0, prefix.size(), prefix) == 0) found.push_back(e);
        return found;
    }
    // A muted log takes nothing; fakes test it before they build an entry, so a muted run of the
    // chain allocates nothing on their behalf.
    void SetMuted(bool muted) { muted_.store(muted); }
    bool Muted() const { return muted_.load(); }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.clear();
    }

private:
    std::atomic<bool> muted_{false};
    mutable std::mutex lock_;
    std::vector<std::string> entries_;
};
