// Work spread over the machine's cores for the moments a player waits on it
// (a screen decoding its pictures): the caller's thread and a few workers
// take the items in turn and the call returns when all are done.
#pragma once

#include <cstddef>
#include <functional>

namespace kit {

// Calls work(i) once for each i below count, on up to maxThreads threads
// (the caller's among them; 0: one for each core, at most 8). work must touch
// nothing another item touches; the order of the calls is not fixed.
void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& work, int maxThreads = 0);

}  // namespace kit
