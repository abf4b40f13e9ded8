#pragma once

// Marks on the way from a mouse release to the text on the clipboard, for the
// benchmark: each process on that way (the selector, the application, the
// recognition process, the clipboard owner) writes one line per step to
// standard error when VELLORA_CAPTURE_TIMING is set, and nothing otherwise.
//
//   vellora-timing <step> <wall-clock time in milliseconds, three decimals>
//
// The wall clock lets a script order the lines of several processes.
namespace TimingMarks {

// Whether the marks are written: VELLORA_CAPTURE_TIMING is set. Any thread.
bool enabled();
// Writes the step's line when enabled; one write, so lines of several threads
// and processes do not mix. Any thread.
void mark(const char *step);
// The prefix of every line, for a process that passes on another's lines.
inline constexpr char Prefix[] = "vellora-timing ";

} // namespace TimingMarks
