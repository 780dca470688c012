"""The files and folders a run writes for a while, named so that a later run can clear what a killed
one left.

A run's shard folder is ".zetmatrix-shards-<host>-<pid>-<random>"; a run removes its own when it ends,
whether it succeeded or failed, and before it makes one removes those of this host whose process no
longer runs (a run killed outright cannot remove its own). The merged model reaches its target
through "<target>.zsave-<pid>-<random>" beside it, the form the library's whole-file writer uses, so
that a later write of the target, by either, removes what a killed one left.

A process id says whether its owner still runs only on the host that made it, hence the host name in
the folder name: on a file system shared by several machines, a run leaves the folders of the
others alone.
"""

from __future__ import annotations

import os
import secrets
import shutil
import socket
import tempfile
import time
from typing import Optional, Tuple

SHARD_FOLDER_PREFIX = ".zetmatrix-shards-"
_TEMPORARY_INFIX = ".zsave-"


def _host() -> str:
    # A folder name cannot hold a slash; a host name never does, but be sure.
    return socket.gethostname().replace("/", "_") or "localhost"


def process_has_ended(pid: int) -> bool:
    """True when no process has this id (one of another user counts as running)."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    except PermissionError:
        return False
    return False


def shard_folder_owner(name: str) -> Optional[Tuple[str, int]]:
    """(host, pid) of a shard folder's name, or None when the name is not of that form."""
    if not name.startswith(SHARD_FOLDER_PREFIX):
        return None
    parts = name[len(SHARD_FOLDER_PREFIX):].rsplit("-", 2)
    if len(parts) != 3 or not parts[0] or not parts[1].isdigit() or not parts[2]:
        return None
    return parts[0], int(parts[1])


def remove_stale_shard_folders(parent: str) -> list:
    """Removes the shard folders in `parent` of processes of this host that no longer run; returns
    their paths. Folders of running processes, of other hosts and of unknown form stay."""
    removed = []
    try:
        names = os.listdir(parent)
    except OSError:
        return removed
    host = _host()
    for name in names:
        owner = shard_folder_owner(name)
        if owner is None or owner[0] != host or owner[1] == os.getpid() or not process_has_ended(owner[1]):
            continue
        path = os.path.join(parent, name)
        shutil.rmtree(path, ignore_errors=True)
        if not os.path.exists(path):
            removed.append(path)
    return removed


def make_shard_folder(parent: str) -> str:
    """A new, empty shard folder of this run in `parent`, after the stale ones there are removed."""
    remove_stale_shard_folders(parent)
    return tempfile.mkdtemp(prefix=f"{SHARD_FOLDER_PREFIX}{_host()}-{os.getpid()}-", dir=parent)


def remove_folder(path: str) -> None:
    """Removes a shard folder and what is in it. A task of a cluster the run does not own may still
    be writing into it (one that outlived a timeout), so a file that appears meanwhile is given
    another try."""
    for attempt in range(3):
        shutil.rmtree(path, ignore_errors=True)
        if not os.path.exists(path):
            return
        time.sleep(0.1 * (attempt + 1))


def _temporary_pid(name: str, prefix: str) -> int:
    """The process id in "<prefix><pid>-..." or 0."""
    rest = name[len(prefix):]
    digits = len(rest) - len(rest.lstrip("0123456789"))
    if digits == 0 or digits > 10 or rest[digits:digits + 1] != "-":
        return 0
    return int(rest[:digits])


def remove_stale_temporaries(target: str) -> list:
    """Removes the temporaries "<target>.zsave-<pid>-..." beside target whose process no longer runs;
    returns their paths."""
    directory, base = os.path.split(os.path.abspath(target))
    prefix = base + _TEMPORARY_INFIX
    removed = []
    try:
        names = os.listdir(directory)
    except OSError:
        return removed
    for name in names:
        if not name.startswith(prefix):
            continue
        pid = _temporary_pid(name, prefix)
        if pid == 0 or pid == os.getpid() or not process_has_ended(pid):
            continue
        path = os.path.join(directory, name)
        try:
            os.unlink(path)
            removed.append(path)
        except OSError:
            pass
    return removed


def copy_whole(source: str, target: str) -> None:
    """Copies source to target whole or not at all: into a temporary beside target, synced and
    renamed over it. A file written over keeps its mode; a new one gets what a plain create gives."""
    target = os.path.abspath(target)
    directory, base = os.path.split(target)
    remove_stale_temporaries(target)
    while True:
        temporary = os.path.join(directory, f"{base}{_TEMPORARY_INFIX}{os.getpid()}-{secrets.token_hex(3)}")
        try:
            descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
            break
        except FileExistsError:
            continue
    try:
        with os.fdopen(descriptor, "wb") as out, open(source, "rb") as data:
            shutil.copyfileobj(data, out, 1 << 20)
            out.flush()
            os.fsync(out.fileno())
        try:
            os.chmod(temporary, os.stat(target).st_mode & 0o7777)
        except FileNotFoundError:
            pass
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
    try:
        folder = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
    except OSError:
        return
    try:
        os.fsync(folder)
    finally:
        os.close(folder)


def move_whole(source: str, target: str) -> None:
    """Puts the run's own file source (a model in the shard folder, already synced by whoever wrote
    it) in place of target whole or not at all: renamed when both lie on one file system, copied
    as copy_whole copies otherwise. A file written over keeps its mode either way."""
    target = os.path.abspath(target)
    directory = os.path.dirname(target)
    if os.stat(os.path.dirname(os.path.abspath(source))).st_dev != os.stat(directory).st_dev:
        copy_whole(source, target)
        return
    remove_stale_temporaries(target)
    try:
        os.chmod(source, os.stat(target).st_mode & 0o7777)
    except FileNotFoundError:
        pass  # a new file keeps the mode its writer gave it
    os.replace(source, target)
    folder = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(folder)
    finally:
        os.close(folder)
