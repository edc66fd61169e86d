#include "platform/windows_paths.h"

#include <algorithm>
#include <vector>

#include "platform/seen_by_system.h"
#include "platform/windows_names.h"

namespace platform {

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

wchar_t UpperLetter(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

bool StartsWithDrive(std::wstring_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':';
}

// "\\?\", "\??\" and "\\.\" (also with "/"): the system takes these as they
// are.
bool IsExtendedOrDevice(std::wstring_view path) {
  if (path.size() < 4) return false;
  if (path[0] == L'\\' && path[1] == L'?' && path[2] == L'?' && path[3] == L'\\') return true;
  return IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
         IsSeparator(path[3]);
}

bool IsUnc(std::wstring_view path) {
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
}

// The path's components, split at every separator, empty ones dropped.
std::vector<std::wstring_view> Components(std::wstring_view path) {
  std::vector<std::wstring_view> components;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

bool NamesDevice(std::wstring_view path) {
  const std::vector<std::wstring_view> components = Components(path);
  return !components.empty() && IsWindowsDeviceName(components.back());
}

// An absolute path as its root ("C:" or "UNC\server\share") and the
// components below it.
struct Resolved {
  std::wstring root;
  std::vector<std::wstring> components;
};

bool IsDotsOnly(std::wstring_view component) {
  return component.find_first_not_of(L'.') == std::wstring_view::npos;
}

void Climb(Resolved& resolved) {
  if (!resolved.components.empty()) resolved.components.pop_back();
}

// Adds the components of `relative` as Windows reads a plain path: "." and
// ".." resolved, one trailing "." dropped from a folder, every trailing "."
// and " " from the last component. A folder of three or more dots alone
// ("...") is a name like any other, not trimmed to ".." and climbed; as the
// last component it is trimmed away like any trailing dots, leaving the
// folder before it.
void Append(std::wstring_view relative, Resolved& resolved) {
  const std::vector<std::wstring_view> components = Components(relative);
  const bool ends_in_separator = !relative.empty() && IsSeparator(relative.back());
  for (size_t i = 0; i < components.size(); ++i) {
    std::wstring_view component = components[i];
    const bool last = i + 1 == components.size() && !ends_in_separator;
    if (component != L"." && component != L"..") {
      if (last) {
        while (!component.empty() && (component.back() == L'.' || component.back() == L' ')) {
          component.remove_suffix(1);
        }
      } else if (component.back() == L'.' && !IsDotsOnly(component)) {
        component.remove_suffix(1);
      }
    }
    if (component.empty() || component == L".") continue;
    if (component == L"..") {
      Climb(resolved);
      continue;
    }
    resolved.components.emplace_back(component);
  }
}

// Splits "\\server\share\rest" (either separator) into the root
// "UNC\server\share" and the rest; false without a share.
bool SplitUnc(std::wstring_view path, Resolved& resolved, std::wstring_view& rest) {
  const std::vector<std::wstring_view> parts = Components(path);
  if (parts.size() < 2) return false;
  resolved.root = L"UNC\\";
  resolved.root.append(parts[0]);
  resolved.root += L'\\';
  resolved.root.append(parts[1]);
  // The rest starts after the share's name.
  const size_t share_end = (parts[1].data() - path.data()) + parts[1].size();
  rest = path.substr(share_end);
  return true;
}

// Resolves an absolute folder (plain or extended, as the system gives a
// current folder); false when it is not absolute.
bool ResolveFolder(std::wstring_view folder, Resolved& resolved) {
  resolved = Resolved();
  std::wstring_view rest;
  if (folder.substr(0, 4) == L"\\\\?\\" || folder.substr(0, 4) == L"\\??\\") {
    // Extended: its components are exact, separated by "\" alone.
    const std::wstring_view inner = folder.substr(4);
    if (inner.substr(0, 4) == L"UNC\\") {
      if (!SplitUnc(inner.substr(3), resolved, rest)) return false;
    } else if (StartsWithDrive(inner)) {
      resolved.root = {UpperLetter(inner[0]), L':'};
      rest = inner.substr(2);
    } else {
      return false;
    }
    size_t start = 0;
    while (start < rest.size()) {
      const size_t end = std::min(rest.find(L'\\', start), rest.size());
      if (end > start) resolved.components.emplace_back(rest.substr(start, end - start));
      start = end + 1;
    }
    return true;
  }
  if (IsUnc(folder)) {
    if (!SplitUnc(folder, resolved, rest)) return false;
  } else if (StartsWithDrive(folder) && (folder.size() == 2 || IsSeparator(folder[2]))) {
    resolved.root = {UpperLetter(folder[0]), L':'};
    rest = folder.substr(2);
  } else {
    return false;
  }
  Append(rest, resolved);
  return true;
}

// Where "D:foo" starts: the process's current folder when it is on D:, else
// that drive's own current folder, else its root.
bool ResolveDriveFolder(wchar_t drive, const CurrentFolders& current, Resolved& resolved) {
  const std::wstring root = {UpperLetter(drive), L':'};
  if (ResolveFolder(current.process, resolved) && resolved.root == root) return true;
  if (current.of_drive) {
    const std::wstring folder = current.of_drive(drive);
    if (!folder.empty() && ResolveFolder(folder, resolved) && resolved.root == root) return true;
  }
  resolved = Resolved();
  resolved.root = root;
  return true;
}

std::wstring Join(const Resolved& resolved, bool trailing_separator) {
  std::wstring path = L"\\\\?\\" + resolved.root;
  for (const std::wstring& component : resolved.components) path += L'\\' + component;
  if (resolved.components.empty() || trailing_separator) path += L'\\';
  return path;
}

}  // namespace

std::wstring ExtendedLengthPath(std::wstring_view path, const CurrentFolders& current) {
  path = SeenBySystem(path);
  if (path.empty() || IsExtendedOrDevice(path)) return std::wstring(path);
  const bool unc = IsUnc(path);
  if (!unc && NamesDevice(path)) return std::wstring(path);

  Resolved resolved;
  std::wstring_view relative;
  if (unc) {
    if (!SplitUnc(path, resolved, relative)) return std::wstring(path);
  } else if (StartsWithDrive(path)) {
    relative = path.substr(2);
    if (relative.empty() || !IsSeparator(relative[0])) {
      ResolveDriveFolder(path[0], current, resolved);
    } else {
      resolved.root = {UpperLetter(path[0]), L':'};
    }
  } else {
    if (!ResolveFolder(current.process, resolved)) return std::wstring(path);
    // "\foo" starts at the current drive's or share's root.
    if (IsSeparator(path[0])) resolved.components.clear();
    relative = path;
  }
  Append(relative, resolved);
  return Join(resolved, IsSeparator(path.back()));
}

}  // namespace platform
