#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>

// The environment for a child that runs this test program for one of its tests: without the
// shard of a sharded run, which would leave the child no test to run whenever that test falls in
// another shard of the child's one-test list than of the whole program's.
QProcessEnvironment environmentForOneTest(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

// A test that needs a folder or file its user cannot read calls this first.
// Run as root (CI runs as root, and root reads everything), it runs the same
// test again in a child process as the unprivileged user "nobody" (setpriv),
// reports the child's failures as its own and returns true: the caller then
// returns at once. Run as any other user it returns false and the test runs
// in this process. The child gets the extra environment (where root put what
// the test needs, say).
bool rerunAsAnotherUser(const QMap<QString, QString> &extraEnvironment = {});

// A test that mounts a file system calls this first. It runs the same test
// again in a child process inside a user and mount namespace of its own
// (unshare), where it may mount, and returns Parent: the caller returns at
// once. In that child it returns Child: the test runs there. Where the
// machine allows no such namespace it returns CannotMount: the caller skips,
// saying so.
enum class MountNamespace
{
    Parent,
    Child,
    CannotMount
};
MountNamespace rerunInMountNamespace();
