#pragma once

#include <boost/circular_buffer.hpp>

namespace beamio {

/// A queue that, unlike std::deque, stops allocating once it has been as long as it gets.
template <class T>
class fifo : private boost::circular_buffer<T> {
    using ring = boost::circular_buffer<T>;

public:
    using ring::back;
    using ring::clear;
    using ring::empty;
    using ring::front;
    using ring::pop_front;
    using ring::size;
    using ring::operator[];

    void push_back(const T& item) {
        if (ring::full())
            ring::set_capacity(2 * size() + 16);
        ring::push_back(item);
    }
};

} // namespace beamio
