/*
 * Walks the numeric folders under the process root and keeps those owned by the calling user whose
 * program name matches, ignoring letter case. The name comes from the exe link or, when that
 * yields nothing, from the shorter comm text, which is compared with an equally shortened name.
 * The calling process is skipped, and a process root that is absent or lists no folders is
 * reported apart from a search without a match.
 */
#include "platform/ProcessFinder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

QString executableOf(const QString& processFolder) {
    QString target = QFile::symLinkTarget(processFolder + QStringLiteral("/exe"));
    if (!target.isEmpty()) {
        // A program replaced on disk while it runs (an update) still counts as that program.
        const QString deleted = QStringLiteral(" (deleted)");
        // "/opt/app/Tavrix (deleted)" is cut to "/opt/app/Tavrix", which gives "Tavrix".
        if (target.endsWith(deleted)) target.chop(deleted.size());
        return QFileInfo(target).fileName();
    }
    return {};
}

QString commandOf(const QString& processFolder) {
    QFile comm(processFolder + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    // The kernel ends comm with a newline, which would spoil the comparison if it were not
    // trimmed.
    return QString::fromUtf8(comm.read(64)).trimmed();
}

} // namespace

RunningInstance findRunningInstance(const QString& executableName, const QString& procRoot) {
    RunningInstance result;
    const QDir root(procRoot);
    if (!root.exists()) {
        result.result = RunningInstance::Result::Unreadable;
        return result;
    }
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (entries.isEmpty()) {
        result.result = RunningInstance::Result::Unreadable;
        return result;
    }
    const qint64 self = ::getpid();
    const uid_t user = ::getuid();
    // Cut in bytes, as the kernel does: a 20-letter ASCII name is compared by its first 15
    // letters.
    const QString shortName = QString::fromUtf8(executableName.toUtf8().left(15));
    qint64 best = 0;
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid <= 0 || pid == self) continue;
        const QString folder = root.filePath(entry);
        struct stat st {};
        // A process may end between the listing and this call; it is then passed over.
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || st.st_uid != user) continue;
        const QString exe = executableOf(folder);
        bool match = false;
        if (!exe.isEmpty())
            match = exe.compare(executableName, Qt::CaseInsensitive) == 0;
        else
            match = commandOf(folder).compare(shortName, Qt::CaseInsensitive) == 0;
        // Folder names sort as text, "1000" before "999", so the lowest pid is picked by number.
        if (match && (best == 0 || pid < best)) best = pid;
    }
    if (best != 0) {
        result.result = RunningInstance::Result::Found;
        result.pid = best;
    }
    return result;
}

} // namespace tavrix::platform
