// The few file operations the reader and writer need beyond std::FILE: opening by the same path
// conversion std::filesystem uses, and positions beyond 2 GiB, which std::fseek cannot reach on
// Windows where long is 32 bits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace wave {

// The path as std::filesystem sees it. Opening, renaming and removing all go through this one
// conversion, so they always name the same file. Names are UTF-8 (on Windows too, where lfxhost
// takes its command line as UTF-8). Returns false when the text cannot be converted.
bool ToFilePath(const std::string& text, std::filesystem::path* path);

// std::fopen with a binary mode ("rb" or "wb"); null on failure, errno set.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);

// Creates a new file for writing ("wb") only if nothing at all is at `path`: an existing file, a
// folder or a symbolic link, even one that leads nowhere, makes it fail with errno EEXIST, and a
// link is never followed. The check and the creation are one step (O_CREAT | O_EXCL | O_NOFOLLOW;
// CREATE_NEW on Windows), so nothing can be planted at the name in between.
std::FILE* CreateNewFile(const std::filesystem::path& path);

// The stdio buffer of a file read or written by path. The default (4 KiB) costs two or three
// system calls per period of audio; this many bytes cost one per several seconds of it.
inline constexpr std::size_t kFileBufferBytes = std::size_t{1} << 18;

// Gives `file` `buffer`, resized to kFileBufferBytes, as its stdio buffer. Call before the first
// read or write; the buffer must outlive the file's fclose.
void UseFileBuffer(std::FILE* file, std::vector<char>* buffer);

// Moves to an absolute byte offset. Returns false on failure.
bool SeekFile(std::FILE* file, std::uint64_t offset);

// The file's length in bytes; the position is left at the end. Returns false on failure.
bool FileLength(std::FILE* file, std::uint64_t* length);

// Flushes the stream and asks the system to put the file's bytes on the disk before it returns,
// so that a rename after it never exposes a file whose content a power loss would take back.
// Returns false on failure, errno set.
bool SyncFile(std::FILE* file);

// Asks the system to put the folder's entries (a rename into it) on the disk. Best effort: some
// file systems cannot sync a folder; Windows journals the rename itself.
void SyncFolder(const std::filesystem::path& folder);

// The text of the last C library error, for messages.
std::string LastErrorText();

}  // namespace wave
