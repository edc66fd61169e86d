"""The build backend that pip runs for `pip install .` and `pip wheel .`
(PEP 517; pyproject.toml names it).

It needs nothing from the network: no build requirement to download, only
the tools that build the programs (CMake, a C++17 compiler, ninja where
there is one). A wheel is the pure-Python package python/quorvane/ with
the C library it calls through ctypes: CMake builds the shared library
alone (Release, no tests) in a scratch folder, and the wheel takes it
under its SONAME, libquorvane.so.N, beside the package's .py files.

The wheel carries what it needs. The codecs' static archives
(libdeflate.a, libz.a) are linked into the library where the system has
them, and the C++ runtime too; a codec the system has only as a shared
object (Debian's ISA-L) travels in the wheel beside the library, which
finds it through its $ORIGIN run path, as auditwheel would arrange it.

Settings (pip --config-settings KEY=VALUE):
  build-dir=PATH  build in PATH and keep it, so that a later build only
                  redoes what changed (default: a scratch folder, removed)
"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile

import quorvane_wheel

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLATFORM_NAME = "POSIX :: Linux"

# What every Linux system has, and the wheel does not carry.
_SYSTEM_LIBRARY = re.compile(
    r"^(linux-vdso|ld-linux[-\w]*|libc|libm|libdl|librt|libpthread|libstdc\+\+|libgcc_s)\.so")


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return quorvane_wheel.write_metadata(metadata_directory, _version(), PLATFORM_NAME)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    if not sys.platform.startswith("linux"):
        raise RuntimeError("quorvane builds its wheel from source on Linux only; on Windows, "
                           "install the wheel that comes with the release zip")
    build_dir = (config_settings or {}).get("build-dir")
    if build_dir:
        return _build_wheel_in(wheel_directory, os.path.abspath(build_dir))
    with tempfile.TemporaryDirectory(prefix="quorvane-wheel-") as scratch:
        return _build_wheel_in(wheel_directory, scratch)


def build_sdist(sdist_directory, config_settings=None):
    """The source as git knows it (or, out of git, every file but the
    build and dist folders), with PKG-INFO, as NAME-VERSION.tar.gz."""
    version = _version()
    base = "%s-%s" % (quorvane_wheel.NAME, version)
    name = base + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for relative in _source_files():
            sdist.add(os.path.join(SOURCE_DIR, relative), base + "/" + relative, recursive=False,
                      filter=_plain_member)
        with tempfile.TemporaryDirectory() as scratch:
            pkg_info = os.path.join(scratch, "PKG-INFO")
            with open(pkg_info, "w", encoding="utf-8", newline="\n") as out:
                out.write(quorvane_wheel.metadata_text(version, PLATFORM_NAME))
            sdist.add(pkg_info, base + "/PKG-INFO", filter=_plain_member)
    return name


def _version():
    return quorvane_wheel.project_version(SOURCE_DIR)


def _build_wheel_in(wheel_directory, build_dir):
    files = quorvane_wheel.package_files(SOURCE_DIR)
    files += [("quorvane/" + name, path) for name, path in _build_library(build_dir)]
    notices = [os.path.join(SOURCE_DIR, "LICENSE"), os.path.join(SOURCE_DIR, "THIRD-PARTY-NOTICES.txt")]
    platform_tag = re.sub(r"[^\w]", "_", sysconfig.get_platform())
    return quorvane_wheel.write_wheel(wheel_directory, _version(), platform_tag, PLATFORM_NAME, files,
                                      notices)


def _build_library(build_dir):
    """Builds libquorvane in BUILD_DIR. Returns (SONAME, path) of the
    library and of each shared object it needs that the wheel must carry."""
    configure = ["cmake", "-S", SOURCE_DIR, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                 "-DQUORVANE_TESTS=OFF",
                 # The C++ runtime inside, hidden behind the library's export
                 # map, so that the library runs where libstdc++ is older; the
                 # shared objects the wheel carries found beside the library,
                 # and nowhere else.
                 "-DCMAKE_SHARED_LINKER_FLAGS=-static-libstdc++ -static-libgcc",
                 "-DCMAKE_SKIP_BUILD_RPATH=OFF", "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON",
                 "-DCMAKE_INSTALL_RPATH=$ORIGIN"]
    if shutil.which("ninja") and not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        configure += ["-G", "Ninja"]
    configure += ["-D%s=%s" % setting for setting in _static_codecs()]
    _run(configure)
    _run(["cmake", "--build", build_dir, "--target", "quorvane_shared"])

    major = _version().split(".")[0]
    soname = "libquorvane.so." + major
    library = os.path.join(build_dir, soname)
    if not os.path.exists(library):
        raise RuntimeError("the build made no " + library)
    return [(soname, os.path.realpath(library))] + _needed_to_carry(library)


def _static_codecs():
    """(cache variable, static archive) for each codec library whose static
    archive the compiler finds."""
    compiler = os.environ.get("CXX") or "c++"
    found = []
    for variable, archive in [("LIBDEFLATE_LIBRARY", "libdeflate.a"), ("ISAL_LIBRARY", "libisal.a"),
                              ("ZLIB_LIBRARY", "libz.a")]:
        try:
            path = subprocess.run([compiler, "-print-file-name=" + archive], check=True,
                                  capture_output=True, text=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            continue
        if os.path.isabs(path) and os.path.exists(path):
            found.append((variable, path))
    return found


def _needed_to_carry(library):
    """(SONAME, path) of each shared object LIBRARY loads, its own needs
    included, that is not part of every Linux system."""
    listing = subprocess.run(["ldd", library], check=True, capture_output=True, text=True).stdout
    carried = []
    for line in listing.splitlines():
        found = re.match(r"\s*(\S+) => (/\S+)", line)
        if found and not _SYSTEM_LIBRARY.match(found.group(1)):
            carried.append((found.group(1), os.path.realpath(found.group(2))))
        elif "not found" in line:
            raise RuntimeError("the library needs a shared object the system lacks: " + line.strip())
    return carried


def _run(command):
    print("+ " + " ".join(command), file=sys.stderr, flush=True)
    try:
        subprocess.run(command, check=True)
    except FileNotFoundError:
        raise RuntimeError("building quorvane needs %s (on Debian: scripts/install-deps.sh build)"
                           % command[0]) from None


def _source_files():
    try:
        listing = subprocess.run(["git", "-C", SOURCE_DIR, "ls-files", "-z"], check=True,
                                 capture_output=True).stdout
        return sorted(f for f in listing.decode("utf-8", "surrogateescape").split("\0")
                      if f and os.path.isfile(os.path.join(SOURCE_DIR, f)))
    except (OSError, subprocess.CalledProcessError):
        pass
    found = []
    for folder, subfolders, files in os.walk(SOURCE_DIR):
        if folder == SOURCE_DIR:
            subfolders[:] = [d for d in subfolders if not re.match(r"(build|dist$|out$|\.git$)", d)]
        subfolders[:] = sorted(d for d in subfolders if d != "__pycache__")
        found += [os.path.relpath(os.path.join(folder, f), SOURCE_DIR) for f in sorted(files)]
    return found


def _plain_member(member):
    member.uid = member.gid = 0
    member.uname = member.gname = ""
    return member
