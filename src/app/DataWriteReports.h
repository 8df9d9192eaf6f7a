#pragma once

#include "history/HistoryPlace.h"
#include "validation/ConfigCheck.h"

#include <QString>

#include <git2/oid.h>

// What the check found in the content the history last recorded for a data
// file, kept beside the history (one small file per data file), so that the
// next write, by this program or another run of it, need not read and check
// the old content again to tell new findings from old ones. Only what that
// comparison takes is kept (each finding's severity, file and key), with the
// recorded blob and the check's options: the kept findings stand only while
// the file on disk is still that blob (see SeenFile) and the options are the
// same. Content that names other files (#include, #exec) is not kept: they
// may change on their own.
namespace DataWriteReports {

// Whether the findings of content may be kept (it names no other file).
bool keepable(QByteArrayView content);

// The kept findings of the file at path, when it still holds the blob they
// were made of and they were made with the same options.
bool load(const HistoryPlace::Place &place, const QString &path, ConfigCheck::Kind kind,
          const ConfigCheck::Options &options, ConfigCheck::Report *report);
// Keeps the findings of the blob just recorded for the file at path; a
// failure only costs a check later.
void save(const HistoryPlace::Place &place, const QString &path, const git_oid &blob, ConfigCheck::Kind kind,
          const ConfigCheck::Options &options, const ConfigCheck::Report &report);

} // namespace DataWriteReports
