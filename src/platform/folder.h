// An open folder that closes itself.
#pragma once

#include <utility>

#include "platform/file_system.h"

// Owns one handle at a time: a move leaves NO_FOLDER behind, so only the new owner closes it. The
// file system must outlive any Folder still holding a handle.
class Folder {
 public:
  Folder() = default;
  Folder(FileSystem& fs, FolderHandle handle) : fs_(&fs), handle_(handle) {}
  Folder(Folder&& other) noexcept
      : fs_(other.fs_), handle_(std::exchange(other.handle_, NO_FOLDER)) {}
  Folder& operator=(Folder&& other) noexcept {
    if (this != &other) {
      // Closes the old handle through its own file system, before fs_ changes.
      reset();
      fs_ = other.fs_;
      handle_ = std::exchange(other.handle_, NO_FOLDER);
    }
    return *this;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() { reset(); }

  bool open() const { return handle_ != NO_FOLDER; }
  FolderHandle handle() const { return handle_; }
  void reset() {
    // With NO_FOLDER, fs_ may be null and is not touched.
    if (handle_ != NO_FOLDER) fs_->close(std::exchange(handle_, NO_FOLDER));
  }

 private:
  FileSystem* fs_ = nullptr;
  FolderHandle handle_ = NO_FOLDER;
};
