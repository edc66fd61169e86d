/*
 * Answers the kernel's FUSE requests from a tree that is complete before serving begins, so the
 * handlers read it without a lock. Serve builds the session, mounts it and runs the loop; libfuse
 * hands the Context back through the request, NodeOf turns an inode number into a node id, and the
 * handler sends one reply. File contents come from the shared readers, and a read that meets
 * damage or cannot be done also goes to the damage report. The Refuse handlers answer EROFS
 * without looking at the tree. Start settles how opens are answered before other requests arrive.
 */
#include "mount/fuse_server.h"

#define FUSE_USE_VERSION 35
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace mount {

namespace {

using core::ExtractedTree;
using NodeId = ExtractedTree::NodeId;

// What every request reaches through its session.
struct Context {
  // Borrowed from Serve's caller, so the archive and the report must outlive the session.
  ServedArchive& served;
  DamageReport& report;
  uid_t owner;
  gid_t group;
  // The kernel opens files itself once open says ENOSYS (keeping their
  // pages cached), saving two requests a file.
  std::atomic<bool> opens_unasked{false};
};

// Nothing served ever changes: the archive is held open as it was.
constexpr double kForever = 86400.0;

Context& ContextOf(fuse_req_t request) {
  return *static_cast<Context*>(fuse_req_userdata(request));
}

// FUSE's inode numbers are the node ids plus one: the root is 1.
bool NodeOf(const Context& context, fuse_ino_t inode, NodeId& id) {
  // The range is checked before the cast, so a number NodeId could not hold is never cut down to
  // another node's id. With 5 nodes, inodes 1 to 5 pass.
  if (inode == 0 || inode - 1 >= context.served.tree.NodeCount()) return false;
  id = static_cast<NodeId>(inode - 1);
  return true;
}

struct stat AttributesOf(const Context& context, NodeId id) {
  const ExtractedTree::Node& node = context.served.tree.node(id);
  struct stat attributes {};
  attributes.st_ino = id + 1;
  attributes.st_mode = node.IsFolder() ? S_IFDIR | 0555 : S_IFREG | 0444;
  attributes.st_nlink = 1;
  attributes.st_uid = context.owner;
  attributes.st_gid = context.group;
  attributes.st_size = node.IsFolder() ? 0 : node.size;
  attributes.st_blksize = 4096;
  // Counted in 512-byte units whatever st_blksize says, rounded up: 1000 bytes give 1511 / 512 = 2
  // blocks.
  attributes.st_blocks = (attributes.st_size + 511) / 512;
  attributes.st_atim = attributes.st_mtim = attributes.st_ctim = context.served.time;
  return attributes;
}

void LookUp(fuse_req_t request, fuse_ino_t parent, const char* name) {
  const Context& context = ContextOf(request);
  NodeId folder;
  if (!NodeOf(context, parent, folder)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  // Zeroed, so a name that is not found leaves ino at 0; the timeouts are set before the search
  // because both answers need them.
  fuse_entry_param entry{};
  entry.attr_timeout = entry.entry_timeout = kForever;
  const NodeId found = context.served.tree.Find(folder, name);
  // Inode 0 with a timeout: the kernel remembers that there is none.
  if (found != ExtractedTree::kNone) {
    entry.ino = found + 1;
    entry.attr = AttributesOf(context, found);
  }
  fuse_reply_entry(request, &entry);
}

void GetAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
  const Context& context = ContextOf(request);
  NodeId id;
  if (!NodeOf(context, inode, id)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  const struct stat attributes = AttributesOf(context, id);
  fuse_reply_attr(request, &attributes, kForever);
}

void OpenFolder(fuse_req_t request, fuse_ino_t inode, fuse_file_info* file) {
  const Context& context = ContextOf(request);
  NodeId id;
  if (!NodeOf(context, inode, id)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  if (!context.served.tree.node(id).IsFolder()) {
    fuse_reply_err(request, ENOTDIR);
    return;
  }
  // cache_readdir lets the kernel store the listing, and keep_cache stops the next opendir from
  // throwing it away. Both hold only because the tree does not change while it is served.
  file->keep_cache = 1;
  file->cache_readdir = 1;
  fuse_reply_open(request, file);
}

// Position 0 is ".", 1 is "..", and 2 + i the folder's child i. With
// `plus`, each entry comes with its attributes, as a lookup gives them, so
// that listing a folder and then reading each of its files (cp -r, tar)
// takes no lookup request a file.
void ListFolder(fuse_req_t request, fuse_ino_t inode, size_t size, off_t position, bool plus) {
  const Context& context = ContextOf(request);
  const ExtractedTree& tree = context.served.tree;
  NodeId id;
  if (!NodeOf(context, inode, id)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  const ExtractedTree::Node& folder = tree.node(id);
  std::vector<char> buffer(size);
  size_t used = 0;
  std::string name;
  // A folder with 3 children has positions 0 to 4. A request at 5 skips the loop and gets an empty
  // reply, which tells the kernel that the listing is over.
  for (uint64_t at = static_cast<uint64_t>(position); at < 2u + folder.children; ++at) {
    const NodeId shown = at == 0 ? id : at == 1 ? folder.parent : folder.first_child + (at - 2);
    name = at == 0 ? "." : at == 1 ? ".." : std::string(tree.NameOf(shown));
    // The offset stored with an entry is where the next request resumes, so it is the position
    // after this one: child 0, at position 2, carries 3.
    const off_t next = static_cast<off_t>(at + 1);
    size_t needed;
    if (plus) {
      fuse_entry_param entry{};
      entry.ino = shown + 1;
      entry.attr = AttributesOf(context, shown);
      entry.attr_timeout = entry.entry_timeout = kForever;
      needed = fuse_add_direntry_plus(request, buffer.data() + used, size - used, name.c_str(),
                                      &entry, next);
    } else {
      // A plain listing uses only the inode number and the file type bits, so the other attributes
      // stay zero.
      struct stat attributes {};
      attributes.st_ino = shown + 1;
      attributes.st_mode = tree.node(shown).IsFolder() ? S_IFDIR : S_IFREG;
      needed = fuse_add_direntry(request, buffer.data() + used, size - used, name.c_str(),
                                 &attributes, next);
    }
    // When an entry does not fit, libfuse writes nothing and returns the size it would need. The
    // entry is left out of used, and the kernel asks for it again at the offset of the last entry
    // that did fit.
    if (needed > size - used) break;
    used += needed;
  }
  fuse_reply_buf(request, buffer.data(), used);
}

void ReadFolder(fuse_req_t request, fuse_ino_t inode, size_t size, off_t position,
                fuse_file_info*) {
  ListFolder(request, inode, size, position, false);
}

void ReadFolderWithAttributes(fuse_req_t request, fuse_ino_t inode, size_t size, off_t position,
                              fuse_file_info*) {
  ListFolder(request, inode, size, position, true);
}

// cp -r and tar read a folder's files one after the other in the order
// readdir gives them: the next one is inflated while this one is copied.
void ReadNextFileAhead(const Context& context, NodeId id) {
  const ExtractedTree& tree = context.served.tree;
  const ExtractedTree::Node& folder = tree.node(tree.node(id).parent);
  // Relies on the children of a folder having consecutive ids, as ListFolder does.
  const NodeId next = id + 1;
  // With first_child 10 and 3 children, the ids are 10 to 12: after 12, next is 13 and nothing is
  // read ahead. A folder coming next also ends it; the search does not go on past it.
  if (next >= folder.first_child + folder.children || tree.node(next).IsFolder()) return;
  const ExtractedTree::Node& node = tree.node(next);
  context.served.readers->ReadAhead(node.entry,
                                    pak::MakeItem("", node.offset, node.size, node.packed_size),
                                    context.served.archive.header.Method);
}

void Open(fuse_req_t request, fuse_ino_t inode, fuse_file_info* file) {
  const Context& context = ContextOf(request);
  NodeId id;
  if (!NodeOf(context, inode, id)) {
    fuse_reply_err(request, ENOENT);
    return;
  }
  if (context.served.tree.node(id).IsFolder()) {
    fuse_reply_err(request, EISDIR);
    return;
  }
  // O_TRUNC is checked by itself because it can come with O_RDONLY and would still change the
  // file.
  if ((file->flags & O_ACCMODE) != O_RDONLY || (file->flags & O_TRUNC) != 0) {
    fuse_reply_err(request, EROFS);
    return;
  }
  // To a kernel with the capability, ENOSYS means that the open succeeded and that it need not ask
  // again. The checks above come first so that an open which does arrive here still gets its own
  // error. Read needs nothing from an open: it finds the entry by inode number alone.
  if (context.opens_unasked) {
    fuse_reply_err(request, ENOSYS);
    return;
  }
  // Pages cached by an earlier open stay valid, since the bytes cannot have changed.
  file->keep_cache = 1;
  fuse_reply_open(request, file);
}

void Read(fuse_req_t request, fuse_ino_t inode, size_t size, off_t position, fuse_file_info*) {
  Context& context = ContextOf(request);
  NodeId id;
  // An unknown inode gets the same EISDIR as a folder.
  if (!NodeOf(context, inode, id) || context.served.tree.node(id).IsFolder()) {
    fuse_reply_err(request, EISDIR);
    return;
  }
  const ExtractedTree::Node& node = context.served.tree.node(id);
  // Only a read at the start asks for the next file, so a file copied in many pieces does not
  // repeat the request with each piece.
  if (position == 0) ReadNextFileAhead(context, id);
  // One buffer for each serving thread, grown to the largest request it has seen and kept between
  // reads. It can be reused because fuse_reply_buf has sent the bytes by the time it returns.
  thread_local std::vector<uint8_t> buffer;
  if (buffer.size() < size) buffer.resize(size);
  const pak::TPAKItem item = pak::MakeItem("", node.offset, node.size, node.packed_size);
  const core::ReadOutcome read =
      context.served.readers->ReadAt(node.entry, item, context.served.archive.header.Method,
                                     static_cast<uint64_t>(position), buffer.data(), size);
  switch (read.end) {
    case core::ReadEnd::kDone:
      // Sends the count actually read, not size: a short reply tells the kernel that the file ends
      // there.
      fuse_reply_buf(request, reinterpret_cast<const char*>(buffer.data()), read.bytes);
      return;
    case core::ReadEnd::kDamaged:
      // Where the damage lies, a read that starts past it cannot tell.
      context.report.Say(node.entry, context.served.tree.PathOf(id), "damaged data");
      fuse_reply_err(request, EIO);
      return;
    case core::ReadEnd::kCannotRead:
      // The report takes one line an entry, so whichever of damage and a failed read comes first
      // is the one told.
      context.report.Say(node.entry, context.served.tree.PathOf(id),
                         "cannot read" + (read.message.empty() ? "" : ". " + read.message));
      fuse_reply_err(request, EIO);
      return;
    // Nothing is reported here: the entry itself is not at fault, and a line now would use up its
    // only one.
    case core::ReadEnd::kOutOfMemory:
      fuse_reply_err(request, ENOMEM);
      return;
  }
}

void FileSystemFigures(fuse_req_t request, fuse_ino_t) {
  const Context& context = ContextOf(request);
  struct statvfs figures {};
  figures.f_bsize = figures.f_frsize = 4096;
  // The size of the archive file, not of the inflated data, in 4096-byte blocks rounded up: 10000
  // bytes give 3. The free counts stay zero, so df shows a full file system.
  figures.f_blocks = (context.served.archive.bytes->Size() + 4095) / 4096;
  figures.f_files = context.served.tree.NodeCount();
  figures.f_namemax = ExtractedTree::kLongestName;
  figures.f_flag = ST_RDONLY;
  fuse_reply_statfs(request, &figures);
}

// Everything that would change the tree.
void RefuseSetAttributes(fuse_req_t request, fuse_ino_t, struct stat*, int, fuse_file_info*) {
  fuse_reply_err(request, EROFS);
}
void RefuseMake(fuse_req_t request, fuse_ino_t, const char*, mode_t, dev_t) {
  fuse_reply_err(request, EROFS);
}
void RefuseMakeFolder(fuse_req_t request, fuse_ino_t, const char*, mode_t) {
  fuse_reply_err(request, EROFS);
}
void RefuseRemove(fuse_req_t request, fuse_ino_t, const char*) { fuse_reply_err(request, EROFS); }
void RefuseLink(fuse_req_t request, const char*, fuse_ino_t, const char*) {
  fuse_reply_err(request, EROFS);
}
void RefuseRename(fuse_req_t request, fuse_ino_t, const char*, fuse_ino_t, const char*,
                  unsigned int) {
  fuse_reply_err(request, EROFS);
}
void RefuseHardLink(fuse_req_t request, fuse_ino_t, fuse_ino_t, const char*) {
  fuse_reply_err(request, EROFS);
}
void RefuseWrite(fuse_req_t request, fuse_ino_t, const char*, size_t, off_t, fuse_file_info*) {
  fuse_reply_err(request, EROFS);
}
void RefuseCreate(fuse_req_t request, fuse_ino_t, const char*, mode_t, fuse_file_info*) {
  fuse_reply_err(request, EROFS);
}
void RefuseSetAttribute(fuse_req_t request, fuse_ino_t, const char*, const char*, size_t, int) {
  fuse_reply_err(request, EROFS);
}
void RefuseAllocate(fuse_req_t request, fuse_ino_t, int, off_t, off_t, fuse_file_info*) {
  fuse_reply_err(request, EROFS);
}

void Start(void* user_data, fuse_conn_info* connection) {
  Context& context = *static_cast<Context*>(user_data);
  // Runs as FUSE's init, before Open can read the flag. Without the capability, ENOSYS would reach
  // the program as a failed open, so Open must then answer normally.
  context.opens_unasked = (connection->capable & FUSE_CAP_NO_OPEN_SUPPORT) != 0;
}

fuse_lowlevel_ops Operations() {
  // No forget handler is set: nodes live as long as the tree, so the kernel's lookup counts have
  // nothing to free.
  fuse_lowlevel_ops operations{};
  operations.init = Start;
  operations.lookup = LookUp;
  operations.getattr = GetAttributes;
  operations.opendir = OpenFolder;
  operations.readdir = ReadFolder;
  operations.readdirplus = ReadFolderWithAttributes;
  operations.open = Open;
  operations.read = Read;
  operations.statfs = FileSystemFigures;
  operations.setattr = RefuseSetAttributes;
  operations.mknod = RefuseMake;
  operations.mkdir = RefuseMakeFolder;
  operations.unlink = RefuseRemove;
  operations.rmdir = RefuseRemove;
  // Shares the handler with unlink and rmdir because all three have the same signature.
  operations.removexattr = RefuseRemove;
  operations.symlink = RefuseLink;
  operations.rename = RefuseRename;
  operations.link = RefuseHardLink;
  operations.write = RefuseWrite;
  operations.create = RefuseCreate;
  operations.setxattr = RefuseSetAttribute;
  operations.fallocate = RefuseAllocate;
  return operations;
}

// A value of -o, with the bytes FUSE's option reader takes specially
// escaped.
std::string Escaped(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    // "a,b.pak" becomes "a\,b.pak"; unescaped, the comma would end fsname and "b.pak" would be
    // read as another option.
    if (c == ',' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

platform::Outcome<ServedEnd> Serve(ServedArchive& served, const MountOptions& options,
                                   DamageReport& report) {
  // Read-only to the kernel too, which then refuses every change itself;
  // the archive's name shown by mount(8) and df.
  std::vector<std::string> arguments = {
      "quorvane-mount", "-o",
      "ro,default_permissions,subtype=quorvane,fsname=" + Escaped(options.archive)};
  for (const std::string& more : options.fuse_options) {
    arguments.push_back("-o");
    arguments.push_back(more);
  }
  std::vector<char*> argv;
  // These point into the strings' own storage, so arguments must not grow or change from here on.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
  // The session keeps a pointer to this local, which is why each way out below destroys the
  // session before returning. The nodes belong to the user who runs the mount.
  Context context{served, report, ::getuid(), ::getgid(), {false}};
  const fuse_lowlevel_ops operations = Operations();
  fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, &context);
  fuse_opt_free_args(&args);
  if (session == nullptr) return {ServedEnd::kBadOptions};
  // Mounting comes before fuse_daemonize, so that a failure can still be told on the caller's
  // terminal and in its exit status.
  if (fuse_set_signal_handlers(session) != 0 ||
      fuse_session_mount(session, options.folder.c_str()) != 0) {
    fuse_remove_signal_handlers(session);
    fuse_session_destroy(session);
    return {ServedEnd::kCannotMount};
  }
  // Up: the parent returns from here, its child serves.
  (void)fuse_daemonize(options.foreground ? 1 : 0);
  // Going to the background sends standard error to /dev/null. The switch is made before the loop
  // starts its threads because Say reads system_log_ without a guard against its being changed.
  if (!options.foreground) report.ToSystemLog();
  fuse_loop_config loop{};
  loop.clone_fd = 0;
  // Threads are started as requests need them; those idle beyond 10 are ended.
  loop.max_idle_threads = 10;
  (void)fuse_session_loop_mt(session, &loop);
  // Undone in the reverse order of setting up; destroying comes last because the other two calls
  // still use the session.
  fuse_session_unmount(session);
  fuse_remove_signal_handlers(session);
  fuse_session_destroy(session);
  return {ServedEnd::kUnmounted};
}

}  // namespace mount
