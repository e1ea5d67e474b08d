// One ordered log of calls made into the fakes, shared by every fake of a test, so tests can check
// the order of calls across components, the enumerator and the stores.
#pragma once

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
    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> entries_;
};
