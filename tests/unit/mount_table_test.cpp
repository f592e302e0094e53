/*
 * Checks, on hand-written text in the format of Linux's mountinfo, that a parsed mount table keeps
 * the right fields and answers lookups by id, by mount point and by path. Each test parses its
 * tables from strings, so the machine's own mounts play no part and no state passes between tests.
 * One question runs through them: which file systems may stop answering, asked of a type name, of
 * raw text, of a whole table and of a path.
 */
#include "platform/mount_table.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

namespace {

// Nine lines, of which the sixth cannot be parsed, so the table holds eight mounts and later ones
// move up: nfs4, on the seventh line, is index 5. The doubled backslash leaves \040 in the text,
// the octal escape for a space.
constexpr const char* SAMPLE =
    "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "26 22 0:24 / /proc rw,nosuid - proc proc rw\n"
    "40 22 0:44 / /home/ann/remote rw,nosuid,nodev shared:7 - fuse.sshfs ann@host: rw\n"
    "41 22 0:45 / /srv/my\\040share rw master:3 - cifs //server/share rw\n"
    "42 22 0:46 / /net rw - autofs systemd-1 rw\n"
    "not a mount line\n"
    "43 22 0:47 / /srv/nfs rw shared:9 master:2 - nfs4 server:/export rw\n"
    "44 26 0:48 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
    "45 22 0:49 / /srv/nfs rw - tmpfs tmpfs rw\n";

TEST(MountTable, ReadsEveryFieldItNeeds) {
  MountTable table = MountTable::parse(SAMPLE);
  ASSERT_EQ(table.mounts().size(), 8u);
  const Mount& sshfs = table.mounts()[2];
  EXPECT_EQ(sshfs.id, 40u);
  EXPECT_EQ(sshfs.device, makedev(0, 44));
  EXPECT_EQ(sshfs.point, "/home/ann/remote");
  EXPECT_EQ(sshfs.type, "fuse.sshfs");
  EXPECT_TRUE(sshfs.mayStopAnswering);
  EXPECT_EQ(table.mounts()[0].device, makedev(254, 0));
  // Escaped spaces, and optional fields before the "-".
  EXPECT_EQ(table.mounts()[3].point, "/srv/my share");
  EXPECT_EQ(table.mounts()[5].type, "nfs4");
  EXPECT_TRUE(table.anyMayStopAnswering());
}

TEST(MountTable, TellsWhichTypesCanStopAnswering) {
  for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "9p", "afs", "ceph", "glusterfs",
                           "lustre", "fuse", "fuseblk", "fuse.sshfs", "fuse.rclone", "autofs"}) {
    EXPECT_TRUE(mayStopAnswering(type)) << type;
  }
  for (const char* type :
       {"ext4", "tmpfs", "proc", "sysfs", "btrfs", "overlay", "fusectl", "nfsd", "cgroup2"}) {
    EXPECT_FALSE(mayStopAnswering(type)) << type;
  }
  // The quick scan that every run makes says what the whole parse says.
  for (const char* text : {SAMPLE, "22 1 254:0 / / rw - ext4 /dev/vda rw\n", "",
                           "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
                           "40 22 0:44 / /a\\040-\\040b rw - fuse /dev/fuse rw\n",
                           "40 22 0:44 / /a\\040-\\040b rw - tmpfs fuse rw\n"}) {
    // The fourth text has an escaped dash inside the mount point, ahead of the real separator, and
    // the fifth has fuse as the source of a tmpfs. A scan that took the wrong dash or the wrong
    // field would differ from the parse.
    EXPECT_EQ(MountTable::anyMayStopAnswering(text), MountTable::parse(text).anyMayStopAnswering())
        << text;
  }
  EXPECT_FALSE(MountTable::parse("22 1 254:0 / / rw - ext4 /dev/vda rw\n").anyMayStopAnswering());
  EXPECT_FALSE(MountTable::parse("").anyMayStopAnswering());
}

TEST(MountTable, FindsMountsByIdPointAndPathBelow) {
  MountTable table = MountTable::parse(SAMPLE);
  // ASSERT rather than EXPECT, because the next line dereferences the pointer and a null one would
  // crash the whole binary.
  ASSERT_NE(table.withId(42), nullptr);
  EXPECT_EQ(table.withId(42)->type, "autofs");
  EXPECT_EQ(table.withId(99), nullptr);
  // The later of two mounts on one point is the one on top.
  ASSERT_NE(table.mountedAt("/srv/nfs"), nullptr);
  EXPECT_EQ(table.mountedAt("/srv/nfs")->type, "tmpfs");
  EXPECT_EQ(table.mountedAt("/srv"), nullptr);
  EXPECT_EQ(table.holding("/home/ann/remote/a/b")->id, 40u);
  EXPECT_EQ(table.holding("/home/ann/remote")->id, 40u);
  // Whole components only: "remote2" is on the root's file system.
  EXPECT_EQ(table.holding("/home/ann/remote2")->id, 22u);
  EXPECT_EQ(table.holding("/proc/sys/fs/binfmt_misc/x")->id, 44u);
  EXPECT_EQ(table.holding("relative"), nullptr);
  // A path below a plain mount on top of one that can stop answering still
  // passes through that one.
  MountTable stacked = MountTable::parse(
      "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
      "40 22 0:44 / /remote rw - fuse.sshfs host: rw\n"
      "41 40 0:45 / /remote/cache rw - tmpfs tmpfs rw\n");
  ASSERT_NE(stacked.mayStopAnsweringOnTheWay("/remote/cache/x"), nullptr);
  EXPECT_EQ(stacked.mayStopAnsweringOnTheWay("/remote/cache/x")->id, 40u);
  EXPECT_EQ(stacked.holding("/remote/cache/x")->id, 41u);
  EXPECT_EQ(stacked.mayStopAnsweringOnTheWay("/home"), nullptr);
}

}  // namespace
