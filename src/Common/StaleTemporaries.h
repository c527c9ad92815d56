#pragma once

#include <QString>

// What a save cut short by a power loss left beside a file. Files are now
// replaced through an unnamed temporary that a cut leaves nowhere; earlier
// versions of the program wrote named ones ("<file>.tallyport-XXXXXX"), and
// a device updated from one may still hold them. Only those are removed: the
// toolkit's own named form ("<file>.XXXXXX", where the file system has no
// unnamed files) cannot be told from a technician's "gui.conf.backup".
class StaleTemporaries
{
public:
    // Whether name (a file name without folder) is one of our temporaries of
    // the file named target.
    static bool isTemporaryOf(const QString &name, const QString &target);
    // Removes our temporaries of path that are older than this process and
    // that no running process holds open (an older instance still writing
    // one). Returns how many went.
    static int remove(const QString &path, const QString &logPrefix);

private:
    static bool heldOpen(const QString &path);
};
