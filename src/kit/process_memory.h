// How the process's heap treats large blocks. Pictures come and go in blocks
// of megabytes (a 1280x720 picture is 3.6 MB, with decode buffers beside it),
// while the image cache keeps tens of them alive; by default the C library
// hands such blocks straight back to the system when they are freed, so
// every picture decoded afterwards pays for fresh pages again.
#pragma once

namespace kit {

// Large blocks come from the heap, one for all threads, and freed ones are
// kept for the next pictures (up to 64 MB beyond what is in use); the heap's
// first 64 MB are backed by large pages where the system offers them, so the
// first pictures cost a few page faults instead of hundreds each. Called once
// at start-up, before the first picture or thread.
void KeepFreedPictureMemory();

}  // namespace kit
