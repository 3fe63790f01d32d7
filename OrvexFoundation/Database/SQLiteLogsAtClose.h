#pragma once
#include "OrvexFoundationExport.h"
#include <QString>

namespace orvex {

/// Makes the databases open now leave their write-ahead logs in place when
/// their last connection closes, for the next program to read, instead of
/// copying them into the database files and deleting them; a log grown past
/// a megabyte is copied as usual, since the next opener reads the whole log
/// once. For a program that does one short job per process (an automation
/// link), which otherwise pays at its end for the copy and two flushes to
/// disk per database, and at its next start for making each log again (two
/// more). Commits are as durable either way: a commit is complete once it is
/// in the log. Databases opened later, and files made and moved into place
/// (which need their log written in), are not concerned.
ORVEX_FOUNDATION_EXPORT void leaveLogsOfOpenDatabasesAtClose();

/// The same for the connections open now to the database at `path` alone,
/// whatever the size of its log: for a connection that only looks at the
/// database, whose closing would otherwise delete the log (and its index)
/// that the next opener makes again.
ORVEX_FOUNDATION_EXPORT void leaveLogAtClose(const QString &path);

} // namespace orvex
