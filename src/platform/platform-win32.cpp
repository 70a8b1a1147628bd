// The Windows side of the platform unit: arguments come from the wide-character command line and
// are held as UTF-8; paths are turned into UTF-16 at each call into the system. The temporary
// table file is deleted by a console control handler when Ctrl+C or the like ends the run.
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quorvel::platform {
namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string narrow(const wchar_t* wide) {
  const int size = static_cast<int>(std::wcslen(wide));
  if (size == 0) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, size, text.data(), length, nullptr, nullptr);
  return text;
}

// The errno value for a failure the system reported as a Windows error code.
int errnoFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// Whether Windows changes the name `segment` of a path on its way to the file system: it drops
// the dots and blanks at the end of a name ("notes." and "disk " open "notes" and "disk"), but
// "." and ".." are the folder and the one above it.
bool dropsItsEnd(std::wstring_view segment) {
  return !segment.empty() && segment != L"." && segment != L".." &&
         (segment.back() == L'.' || segment.back() == L' ');
}

bool hasNameWithDroppedEnd(std::wstring_view path) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = path.find_first_of(L"\\/", from);
    if (dropsItsEnd(path.substr(from, end == std::wstring_view::npos ? end : end - from))) {
      return true;
    }
    if (end == std::wstring_view::npos) return false;
    from = end + 1;
  }
}

std::wstring currentFolder() {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(size, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
  folder.resize(length < size ? length : 0);
  return folder;
}

// `path` in the \\?\ form, which the system takes as it is written: absolute, '\' between the
// segments, "." and ".." resolved here as the system would resolve them, and every name kept
// whole. "C:\a\..\b." is "\\?\C:\b.", "\\server\share\a" is "\\?\UNC\server\share\a".
std::wstring verbatimPath(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
  std::wstring root;
  std::size_t rest = 0;
  if (path.starts_with(L"\\\\")) {
    // \\server\share: both names belong to the root.
    std::size_t end = path.find(L'\\', 2);
    if (end != std::wstring::npos) end = path.find(L'\\', end + 1);
    if (end == std::wstring::npos) end = path.size();
    root = L"\\\\?\\UNC\\" + path.substr(2, end - 2);
    rest = end;
  } else if (path.size() >= 2 && path[1] == L':') {
    if (path.size() < 3 || path[2] != L'\\') {
      // "C:name": from the folder that drive is in now.
      wchar_t drive[] = {path[0], L':', L'.', L'\0'};
      wchar_t folder[MAX_PATH];
      const DWORD length = ::GetFullPathNameW(drive, MAX_PATH, folder, nullptr);
      if (length == 0 || length >= MAX_PATH) return path;
      return verbatimPath(std::wstring(folder) + L"\\" + path.substr(2));
    }
    root = L"\\\\?\\" + path.substr(0, 2);
    rest = 2;
  } else {
    const std::wstring current = currentFolder();
    if (current.empty()) return path;
    // "\name" is from the root of the current drive, anything else from the current folder.
    if (path.starts_with(L"\\")) {
      if (current.size() < 2 || current[1] != L':') return path;
      return verbatimPath(current.substr(0, 2) + path);
    }
    return verbatimPath(current + L"\\" + path);
  }
  std::vector<std::wstring_view> segments;
  const std::wstring_view tail = std::wstring_view(path).substr(rest);
  for (std::size_t from = 0; from <= tail.size();) {
    std::size_t end = tail.find(L'\\', from);
    if (end == std::wstring_view::npos) end = tail.size();
    const std::wstring_view segment = tail.substr(from, end - from);
    if (segment == L"..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != L".") {
      segments.push_back(segment);
    }
    from = end + 1;
  }
  for (const std::wstring_view segment : segments) {
    root += L'\\';
    root += segment;
  }
  return root;
}

// The name of `path` for the calls into the system that read what is there. A name that ends in
// a dot or a blank, as a folder's listing gives it, goes in the \\?\ form, where an entry of
// that very name is there; else the path goes as given, and the system drops the ends as it
// always does ("zelda.smc." typed for zelda.smc).
std::wstring systemPath(const std::string& path) {
  std::wstring wide = widen(path);
  if (!hasNameWithDroppedEnd(wide)) return wide;
  std::wstring exact = verbatimPath(wide);
  if (::GetFileAttributesW(exact.c_str()) != INVALID_FILE_ATTRIBUTES) return exact;
  return wide;
}

DWORD attributesOf(const std::string& path) {
  return ::GetFileAttributesW(systemPath(path).c_str());
}

bool isDirectoryAttribute(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The volume and file index that name one file, read through a handle that asks for no access.
bool fileIdentity(const std::string& path, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = ::CreateFileW(systemPath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                                      nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return known;
}

// The temporary file to delete when a console event ends the run. The console's handler runs on a
// thread of its own and can reach nothing else, so these live at namespace scope: the name is
// written only while `armed` is false.
wchar_t pendingName[MAX_PATH];
std::atomic<bool> armed = false;

// Ctrl+C, Ctrl+Break, the closing of the console, logoff or shutdown: delete the pending file
// (it was opened with FILE_SHARE_DELETE, so that works while it is open: it goes once the process
// has closed it), then let the default handler end the process.
BOOL WINAPI onConsoleEvent(DWORD) {
  if (armed.exchange(false)) ::DeleteFileW(pendingName);
  return FALSE;
}

}  // namespace

CommandLine::CommandLine(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) args_.push_back(narrow(wide[i]));
    ::LocalFree(wide);
  } else {
    // Out of memory for the split line: the C runtime's own arguments are better than none.
    args_.assign(argv, argv + argc);
  }
  for (std::string& arg : args_) pointers_.push_back(arg.data());
  pointers_.push_back(nullptr);
}

int openClosedStandardDescriptors() {
  // The C runtime keeps descriptors 0, 1 and 2 for the standard handles even when the process
  // started without one, so no file the run opens can take them. Without a handle, writes to it
  // fail; the null device takes its place where it can, and nothing is lost where it cannot.
  for (int fd = 0; fd <= 2; ++fd) {
    // -2: the descriptor has no handle behind it.
    const intptr_t handle = ::_get_osfhandle(fd);
    if (handle != -1 && handle != -2) continue;
    const int opened = ::_open("NUL", _O_RDWR | _O_BINARY);
    if (opened < 0) continue;
    if (opened != fd) {
      ::_dup2(opened, fd);
      ::_close(opened);
    }
  }
  return 0;
}

NameRules nameRules() { return NameRules::kWindows; }

Result<std::FILE*, Errno> openBinaryForReading(const std::string& path) {
  // Windows does not open a directory as a file; say what it is, as reading it does elsewhere.
  if (isDirectoryAttribute(attributesOf(path))) return Errno{EISDIR};
  errno = 0;
  std::FILE* file = ::_wfopen(systemPath(path).c_str(), L"rb");
  if (file == nullptr) return Errno{errno != 0 ? errno : ENOENT};
  return file;
}

OpenedWhole openToReadWhole(const std::string& path) {
  const Result<std::FILE*, Errno> opened = openBinaryForReading(path);
  if (!opened.ok()) return opened.error();
  return opened.value();
}

bool entryExists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool isStandardOutput(const std::string& path) {
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE ||
      ::GetFileType(output) != FILE_TYPE_DISK) {
    return false;
  }
  const HANDLE file = ::CreateFileW(systemPath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The 128-bit file id and its volume, which ask for no access to either handle. Wine knows no
  // volume for a handle made from a Unix descriptor and gives 0: the id alone decides then.
  FILE_ID_INFO out{};
  FILE_ID_INFO rom{};
  bool same = false;
  if (::GetFileInformationByHandleEx(output, FileIdInfo, &out, sizeof out) != 0 &&
      ::GetFileInformationByHandleEx(file, FileIdInfo, &rom, sizeof rom) != 0) {
    same = std::memcmp(&out.FileId, &rom.FileId, sizeof out.FileId) == 0 &&
           (out.VolumeSerialNumber == 0 || out.VolumeSerialNumber == rom.VolumeSerialNumber);
  } else {
    // Systems before Windows 8 have no file ids of 128 bits.
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    same = ::GetFileInformationByHandle(output, &a) != 0 &&
           ::GetFileInformationByHandle(file, &b) != 0 &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  }
  ::CloseHandle(file);
  return same;
}

std::optional<std::uint64_t> regularFileSizeLeft(std::FILE* file) {
  const int fd = ::_fileno(file);
  struct _stat64 status {};
  if (fd < 0 || ::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG ||
      status.st_size <= 0) {
    return std::nullopt;
  }
  const long long position = ::_ftelli64(file);
  if (position < 0 || position > status.st_size) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size - position);
}

// Standard output's file is told by the path of each file, as every file is opened as before.
std::optional<FolderIdentity> standardOutputFile() { return std::nullopt; }

SmallFile readSmallFile(const std::string&, std::uint8_t*, std::size_t,
                        const std::optional<FolderIdentity>&) {
  return {SmallFile::Kind::kLarger, 0, 0};
}

std::optional<std::uint64_t> regularFileSize(std::FILE* file) {
  const int fd = ::_fileno(file);
  struct _stat64 status {};
  if (fd < 0 || ::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG ||
      status.st_size <= 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

bool isDirectory(const std::string& path) { return isDirectoryAttribute(attributesOf(path)); }

bool isFolder(const std::string& path) { return isDirectoryAttribute(attributesOf(path)); }

Result<std::vector<FolderEntry>, Errno> listFolder(const std::string& path) {
  WIN32_FIND_DATAW found{};
  std::wstring pattern = systemPath(path);
  const bool separated = !pattern.empty() && (pattern.back() == L'/' || pattern.back() == L'\\');
  pattern += separated ? L"*" : L"\\*";
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A folder that holds nothing, not even "." and "..": a root of some file systems.
    if (error == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>{};
    return Errno{error == ERROR_DIRECTORY ? ENOTDIR : errnoFor(error)};
  }
  std::vector<FolderEntry> entries;
  do {
    const std::string name = narrow(found.cFileName);
    if (name == "." || name == "..") continue;
    using Kind = FolderEntry::Kind;
    const DWORD attributes = found.dwFileAttributes;
    // Symbolic links and junctions are reparse points: never followed, whatever they point to.
    const Kind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Kind::kLink
                      : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? Kind::kFolder
                      : (attributes & FILE_ATTRIBUTE_DEVICE) != 0      ? Kind::kOther
                                                                       : Kind::kFile;
    entries.push_back(FolderEntry{name, kind});
  } while (::FindNextFileW(search, &found) != 0);
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return Errno{errnoFor(error)};
  return entries;
}

std::optional<FolderIdentity> folderIdentity(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!fileIdentity(path, 0, info)) return std::nullopt;
  return FolderIdentity{info.dwVolumeSerialNumber,
                        std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

bool isTerminal(std::FILE* stream) { return isConsole(stream); }

std::optional<std::size_t> terminalColumns(std::FILE* stream) {
  const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (handle == -1 || handle == -2 ||
      ::GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(handle), &info) == 0) {
    return std::nullopt;
  }
  // The window's width, not the buffer's, which may be wider and scroll sideways.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (columns <= 0) return std::nullopt;
  return static_cast<std::size_t>(columns);
}

bool isSameFile(const std::string& path, const std::string& linkPath) {
  BY_HANDLE_FILE_INFORMATION file{};
  BY_HANDLE_FILE_INFORMATION link{};
  if (!fileIdentity(path, 0, file) || !fileIdentity(linkPath, FILE_FLAG_OPEN_REPARSE_POINT, link)) {
    return false;
  }
  return file.dwVolumeSerialNumber == link.dwVolumeSerialNumber &&
         file.nFileIndexHigh == link.nFileIndexHigh && file.nFileIndexLow == link.nFileIndexLow;
}

Result<std::FILE*, Errno> createTemporaryFile(const std::string& path, bool binary) {
  static const bool installed = ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
  (void)installed;
  const std::wstring wide = widen(path);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Errno{errnoFor(::GetLastError())};
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                   _O_WRONLY | (binary ? _O_BINARY : _O_TEXT));
  if (fd < 0) {
    const int code = errno;
    ::CloseHandle(handle);
    ::DeleteFileW(wide.c_str());
    return Errno{code};
  }
  std::FILE* file = ::_fdopen(fd, binary ? "wb" : "w");
  if (file == nullptr) {
    const int code = errno;
    ::_close(fd);
    ::DeleteFileW(wide.c_str());
    return Errno{code};
  }
  if (wide.size() < MAX_PATH) {
    std::wmemcpy(pendingName, wide.c_str(), wide.size() + 1);
    armed = true;
  }
  return file;
}

void releaseTemporaryFile() { armed = false; }

OpenedFile openScratchFile() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return errnoFor(::GetLastError());
  wchar_t name[MAX_PATH];
  if (::GetTempFileNameW(folder, L"qvl", 0, name) == 0) return errnoFor(::GetLastError());
  // Deleted once its last handle closes, which the end of the process does too.
  const HANDLE handle =
      ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int code = errnoFor(::GetLastError());
    ::DeleteFileW(name);
    return code;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    const int code = errno;
    ::CloseHandle(handle);
    return code;
  }
  std::FILE* file = ::_fdopen(fd, "w+b");
  if (file == nullptr) {
    const int code = errno;
    ::_close(fd);
    return code;
  }
  return file;
}

int copyPermissions(std::FILE*, const std::string&) { return 0; }

int replaceFile(const std::string& from, const std::string& to) {
  if (::MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return 0;
  }
  return errnoFor(::GetLastError());
}

Utf8Console::Utf8Console() {
  DWORD mode = 0;
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE || ::GetConsoleMode(output, &mode) == 0) {
    return;
  }
  const UINT current = ::GetConsoleOutputCP();
  if (current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8) != 0) previous_ = current;
}

Utf8Console::~Utf8Console() {
  std::fflush(stdout);
  if (previous_ != 0) ::SetConsoleOutputCP(previous_);
}

int seekFile(std::FILE* file, std::uint64_t offset) {
  return ::_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0 ? 0 : errno;
}

Result<std::size_t, Errno> readFileAt(std::FILE* file, std::uint64_t offset, std::uint8_t* into,
                                      std::size_t size) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return Errno{EBADF};
  std::size_t got = 0;
  while (got < size) {
    // A handle opened for plain reads reads at the offset an OVERLAPPED gives (and moves its
    // position there, which no stream of the file relies on while it is read so).
    OVERLAPPED at{};
    const std::uint64_t from = offset + got;
    at.Offset = static_cast<DWORD>(from & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - got, 1 << 30));
    DWORD read = 0;
    if (::ReadFile(handle, into + got, chunk, &read, &at) == 0) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return Errno{errnoFor(error)};
    }
    if (read == 0) break;
    got += read;
  }
  return got;
}

void removeFile(const std::string& path) { ::_wremove(widen(path).c_str()); }

std::string_view textLineEnd() { return "\r\n"; }

bool isConsole(std::FILE* stream) {
  const intptr_t handle = ::_get_osfhandle(::_fileno(stream));
  DWORD mode = 0;
  return handle != -1 && handle != -2 &&
         ::GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

int writeConsole(std::FILE* stream, std::string_view text) {
  if (std::fflush(stream) != 0) return errno != 0 ? errno : EIO;
  const HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  const std::wstring wide = widen(std::string(text));
  // A line end goes as it is: the console starts a new line at LF.
  for (std::size_t at = 0; at < wide.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
    DWORD written = 0;
    if (::WriteConsoleW(console, wide.data() + at, chunk, &written, nullptr) == 0 || written == 0) {
      return errnoFor(::GetLastError());
    }
    at += written;
  }
  return 0;
}

}  // namespace quorvel::platform
