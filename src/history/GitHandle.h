#pragma once

#include <QByteArray>
#include <QString>

#include <git2.h>

#include <memory>

// Owning handles of libgit2's objects, and its last error as text. Each handle
// frees its object with the library's own function.
namespace Git {

template <typename T, void (*Free)(T *)>
struct Deleter {
    void operator()(T *p) const { Free(p); }
};

template <typename T, void (*Free)(T *)>
using Handle = std::unique_ptr<T, Deleter<T, Free>>;

using Repository = Handle<git_repository, git_repository_free>;
using Commit = Handle<git_commit, git_commit_free>;
using Tree = Handle<git_tree, git_tree_free>;
using TreeBuilder = Handle<git_treebuilder, git_treebuilder_free>;
using Blob = Handle<git_blob, git_blob_free>;
using Signature = Handle<git_signature, git_signature_free>;
using Reference = Handle<git_reference, git_reference_free>;
using Patch = Handle<git_patch, git_patch_free>;
using Odb = Handle<git_odb, git_odb_free>;
using PackBuilder = Handle<git_packbuilder, git_packbuilder_free>;
using RevWalk = Handle<git_revwalk, git_revwalk_free>;
using Config = Handle<git_config, git_config_free>;

// Starts the library once per process; every entry point of the history calls it.
void ensureStarted();

// The library's text for the error just returned (English, as libgit2 words it).
QString lastError();

// An object id as 40 hexadecimal digits, and back (false for anything else).
QByteArray toHex(const git_oid &id);
bool fromHex(const QByteArray &hex, git_oid *id);

} // namespace Git
