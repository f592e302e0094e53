// The one rule of which listed entries a level takes, for the walk and for
// the closest names alike: a name other than "." and "..", that no
// exclusion names, and that the platform admits (a folder, or a link to
// one); and, with --one-file-system, that no folder on another volume than
// the start's is entered.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/file_system.h"
#include "search/exclude.h"

class CandidateRule {
 public:
  CandidateRule() = default;
  CandidateRule(std::shared_ptr<const Exclusions> exclude, bool oneFileSystem)
      : exclude_(std::move(exclude)), oneFileSystem_(oneFileSystem) {}

  // Never a candidate, whatever it matches: asked before the name test.
  static bool isDotEntry(std::string_view name) { return name == "." || name == ".."; }

  // Whether `entry`, listed in `parent` and wanted by its name, is a
  // candidate: Ok with `admission` set when it is, Nothing when it is not
  // (excluded, not a folder, or gone), anything else for a failure to
  // report. Asked only of names that are wanted, as admitting may cost a
  // system call.
  Outcome admit(FileSystem& fs, FolderHandle parent, const ListedEntry& entry,
                Admission* admission) const {
    if (excludes(std::string_view(entry.name, entry.nameLength))) return {Status::Nothing, 0};
    return admitIncluded(fs, parent, entry, admission);
  }

  // The same, the exclusions left out: for a caller that has asked them
  // itself (the walk, which tells when every folder that matched was
  // excluded).
  Outcome admitIncluded(FileSystem& fs, FolderHandle parent, const ListedEntry& entry,
                        Admission* admission) const {
    Outcome o = fs.admit(parent, entry, admission);
    if (o.ok() && !admission->candidate) return {Status::Nothing, 0};
    return o;
  }

  // Whether an exclusion names `name`.
  bool excludes(std::string_view name) const {
    return exclude_ != nullptr && exclude_->excludes(name);
  }

  // Whether folder identities are needed to enter folders at all.
  bool keepsToOneVolume() const { return oneFileSystem_; }

  // The same rule with the start's volume known: no folder on another is
  // entered. Where the start's identity cannot be had, nothing is kept off.
  CandidateRule onVolumeOf(const FolderId* start) const {
    CandidateRule r = *this;
    r.volumeKnown_ = oneFileSystem_ && start != nullptr;
    if (r.volumeKnown_) r.volume_ = start->volume;
    return r;
  }

  // Whether the folder `id` is kept out (only the last level's result,
  // never entered, may be on another volume).
  bool keepsOut(const FolderId& id) const { return keepsOutVolume(id.volume); }
  bool keepsOutVolume(std::uint64_t volume) const { return volumeKnown_ && volume != volume_; }

 private:
  std::shared_ptr<const Exclusions> exclude_;
  bool oneFileSystem_ = false;
  bool volumeKnown_ = false;
  std::uint64_t volume_ = 0;
};
