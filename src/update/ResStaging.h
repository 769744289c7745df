#pragma once
// The staged install of a resource update. Downloaded bundles are not written into the external bundle
// folder one by one (a failed update would then leave new bundles loaded against the old manifest and
// list); they go to a staging folder beside it, and only a complete update moves them, with the manifest
// and the list, into the folder:
//
//   <persistent>/<Platform>/            the external bundle folder, the game's one whole version
//   <persistent>/<Platform>.staging/    downloaded bundles of an unfinished update
//   <persistent>/<Platform>.commit      the commit record: the names to move, in checksum-list format
//   <persistent>/<Platform>.old/        during a commit by exchange (below): the old version
//
// The progress list ("assetbundlemd5.txt.tmp" in the external folder) names the staged bundles, so a later
// run skips what it already has. A staged file counts only once the progress list names it, and the list
// names it only after the file was written whole, so staged files are written straight to their names; a
// file cut off by a kill is unnamed and fetched again. (A name fetched again while the saved list still
// names an older file of it must first leave the list: see the download.)
//
// Commit: stage the manifest and the list, write the commit record (written whole, then renamed into
// place: from then on the new version is decided), then either
//   move   rename each staged file over its old one, or
//   exchange  (when the external folder holds fewer files that stay than there are files to move: a first
//          download into an empty folder) link the files that stay into the staging folder, rename the
//          external folder to ".old" and the staging folder into its place, and delete ".old";
// then delete the progress list, the record and the staging folder. A process killed before the record
// exists leaves the old version untouched; killed after it, the next start finishes the commit
// (FinishPendingCommit) before anything reads the folder: it puts ".old" back if the external folder is
// missing (an exchange cut in half), moves each file still staged, and deletes what is left over. So once
// the commit is finished, the folder holds exactly the new set, whichever way it was made.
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
// "<persistent>/<Platform>.old/" (ends in "/").
std::string OldVersionFolder();

// Makes the staging folder when it is missing, the way the external folder is made (FileUtil::CreateDir,
// whose folder hook marks it too): after an exchange it is the external folder. True when it exists.
bool MakeStagingFolder();
// Writes a downloaded file to the staging folder (made when missing), straight to its name. False with
// `error` set when it cannot.
bool Stage(const std::string& name, std::span<const std::uint8_t> bytes, std::string& error);
// Whether a staged file of this name and size is there.
bool IsStaged(const std::string& name, std::int64_t size);

// Moves the staged files `names` (the manifest and the list among them) into the external folder as
// described above, by exchange when that moves fewer files. False with `error` set when a step fails; once
// the record was written, a failed move is finished by a later FinishPendingCommit.
bool Commit(const std::vector<std::string>& names, std::string& error);
// At start, before the bundle manager reads the folder: finishes a commit that a killed process left
// unfinished. Writes an error line when it cannot; does nothing when no commit is pending.
void FinishPendingCommit();
// Forgets an unfinished update: the staging folder, any commit record and any ".old" folder (the folder
// is being reset).
void Discard();

}  // namespace HarlGame::ResStaging
