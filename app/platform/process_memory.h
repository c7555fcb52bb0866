// How the process's allocator treats big buffers.
#pragma once

namespace gradeloom {

// Buffers of 128 KiB and more (a course's waiting work, a big reply) go back to the system as
// soon as they are freed. Left to itself, glibc raises that bound after each such buffer is
// freed, and the next ones stay in the heap after the load that needed them, so a big course
// keeps its peak. Called once at start, before anything big is allocated.
void returnBigBuffersAtOnce();

}  // namespace gradeloom
