#pragma once
// The staged install of a resource update. Downloaded bundles are not written into the external bundle
// folder one by one (a failed update would then leave new bundles loaded against the old manifest and
// list); they go to a staging folder beside it, and only a complete update moves them, with the manifest
// and the list, into the folder:
//
//   <persistent>/<Platform>/            the external bundle folder, the game's one whole version
//   <persistent>/<Platform>.staging/    downloaded bundles of an unfinished update, each file whole
//   <persistent>/<Platform>.commit      the commit record: the names to move, in checksum-list format
//
// The progress list ("assetbundlemd5.txt.tmp" in the external folder) names the staged bundles, so a later
// run skips what it already has. Commit: stage the manifest and the list, write the commit record (written
// whole, then renamed into place: from then on the new version is decided), rename each staged file over
// its old one, then delete the progress list, the record and the staging folder. A process killed before
// the record exists leaves the old version untouched; killed after it, the next start finishes the moves
// (FinishPendingCommit) before anything reads the folder. Every step is a rename or the removal of a file
// nobody loads, so at any instant the folder holds exactly the old set or, once the moves are finished,
// the new set.
//
// Thread rules: no state; the download and the controller call these on the main thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace HarlGame::ResStaging {

// "<persistent>/<Platform>.staging/" (ends in "/").
std::string StagingFolder();
// "<persistent>/<Platform>.commit".
std::string CommitRecordPath();

// Writes a downloaded file to the staging folder (made when missing), whole or not at all. False with
// `error` set when it cannot.
bool Stage(const std::string& name, std::span<const std::uint8_t> bytes, std::string& error);
// Whether a staged file of this name and size is there.
bool IsStaged(const std::string& name, std::int64_t size);

// Moves the staged files `names` (the manifest and the list among them) into the external folder as
// described above. False with `error` set when a step fails; once the record was written, a failed move is
// finished by a later FinishPendingCommit.
bool Commit(const std::vector<std::string>& names, std::string& error);
// At start, before the bundle manager reads the folder: finishes a commit that a killed process left
// unfinished. Writes an error line when it cannot; does nothing when no commit is pending.
void FinishPendingCommit();
// Forgets an unfinished update: the staging folder and any commit record (the folder is being reset).
void Discard();

}  // namespace HarlGame::ResStaging
