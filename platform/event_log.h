// A list of short texts kept in one character buffer: appending a design
// event's name touches the heap only when the room set aside runs out, so a
// delivery that sends a handful of events allocates nothing in steady play.
// Read it like a list of std::string_view.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace pd {

// Texts lie end to end in chars_, and ends_ holds one end offset per text: "ab", "" and "cde" give
// "abcde" and 2, 2, 5. The views handed out point into chars_, so they must not be used after
// clear or after a push_back that makes the buffer grow.
class EventLog {
public:
    // 4096 texts of 32 characters, so 131072 characters are reserved up front.
    EventLog() : EventLog(4096, 32) {}
    // Room for this many texts of this average length before the first growth.
    EventLog(size_t texts, size_t averageLength) {
        chars_.reserve(texts * averageLength);
        ends_.reserve(texts);
    }

    void push_back(std::string_view text) {
        chars_.append(text.data(), text.size());
        ends_.push_back(chars_.size());
    }
    // Both buffers normally keep their capacity, so refilling the log needs no new allocation.
    void clear() {
        chars_.clear();
        ends_.clear();
    }
    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // A text starts where the one before it ends: for ends 2, 2, 5, index 2 covers characters 2 to
    // 4. The index must be below size(), as nothing checks it.
    std::string_view operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(chars_).substr(begin, ends_[i] - begin);
    }
    std::string_view front() const { return (*this)[0]; }
    // Needs a non-empty log, since size() - 1 would wrap around at zero.
    std::string_view back() const { return (*this)[size() - 1]; }

    // Holds an index rather than a text address, so it still refers to the same text after
    // push_back has moved the buffer. Dereferencing makes a fresh view and returns it by value.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const EventLog* log, size_t i) : log_(log), i_(i) {}
        std::string_view operator*() const { return (*log_)[i_]; }
        std::string_view operator[](difference_type n) const { return (*log_)[Offset(n)]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        const_iterator& operator--() {
            --i_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator old = *this;
            --i_;
            return old;
        }
        const_iterator& operator+=(difference_type n) {
            i_ = Offset(n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        // Only positions are compared, so both iterators must come from the same log.
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.i_ <=> b.i_; }

    private:
        // Adds as signed so a negative step works: position 5 with n = -2 gives 3.
        size_t Offset(difference_type n) const { return static_cast<size_t>(static_cast<difference_type>(i_) + n); }
        const EventLog* log_ = nullptr;
        size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Copies the texts, so the result outlives later changes to the log.
    std::vector<std::string> ToVector() const { return {begin(), end()}; }
    friend bool operator==(const EventLog& a, const std::vector<std::string>& b) {
        // Sizes must match first, as the loop reads a[i] for each index of b.
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < b.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

private:
    std::string chars_;
    std::vector<size_t> ends_;  // where each text ends in chars_
};

}  // namespace pd
