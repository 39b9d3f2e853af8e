#pragma once

#include <filesystem>

namespace papers {

// Copies the paper file source to target without leaving a damaged file: the copy is
// written to a temporary file in the target's folder, flushed to the disk and only then
// renamed over the target, so a failed copy leaves no partial file and an existing target as
// it was. The paper chosen as its own target stays as it is. A target that is a symbolic link
// is not replaced: the copy goes into the file it names, through its folder. On Linux a
// replaced file keeps its permission bits, and its owner where the process may give it. When
// the user may not create a file in the folder but may write the existing target, the copy is
// written straight into it (a failure can then leave it damaged, and is reported).
//
// A source that is read-only where it lies (no write permission, or a read-only medium; on
// Windows the read-only attribute) gives a read-only copy; on Windows the source's attributes
// and modification time carry over. An existing read-only target is not replaced.
//
// Throws PaperError, whose message names the file and the reason, for every failure: a missing
// or unreadable paper, a target folder that cannot be written, a read-only or folder target, a
// full disk, a path holding a NUL (which the system would read as ending there). Returns normally
// only when the copy is complete.
void safeCopy(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace papers
