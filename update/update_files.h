// The file side of the update: the checked extraction of a downloaded archive, the removal of the
// extracted data/ and conf/, and the installation of the extracted version into the program folder
// so that a crash at any moment leaves a whole program. No network here.
#pragma once

#include <atomic>
#include <string>

#include "update/update_rules.h"

// Extracts archivePath into targetFolder after checking every entry: all must lie under topFolder,
// which must hold the program file. Every file and folder written is flushed to the disk. False
// (nothing written) when the archive cannot be opened or is refused; false (partial files under
// targetFolder/topFolder) when an entry fails to unpack or cancel turns true (looked at between
// blocks of 8 KiB).
bool ExtractArchive(const std::string& targetFolder, const std::string& archivePath, const std::string& topFolder,
                    const ArchiveLimits& limits = {}, const std::atomic<bool>* cancel = nullptr);
// Deletes folder and everything in it, except names that begin with "."; true when the folder
// itself is gone. A missing folder is false.
bool RemoveTree(const std::string& folder);

// For the tests: the installation stops just before step stopBeforeStep of PlanInstall (counted
// from 0), as a kill there would, and noHardLinks makes the backup take the copy path that file
// systems without hard links need.
struct InstallFaults {
    int stopBeforeStep = -1;
    bool noHardLinks = false;
};
// Installs the extracted tree into programFolder (PlanInstall): the running program is backed up
// and stays in place until every other file is moved and flushed, then one rename replaces it.
// True when every step succeeded; a failure stops at that step and leaves the program folder with
// a whole program, the old one unless the last rename was done.
bool InstallExtractedTree(const std::string& extractionFolder, const std::string& programFolder,
                          const InstallFaults& faults = {});
