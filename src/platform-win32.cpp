// The Windows side of the platform unit: arguments come from the wide-character command line and
// are held as UTF-8; paths are turned into UTF-16 at each call into the system.
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform.h"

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

DWORD attributesOf(const std::string& path) { return ::GetFileAttributesW(widen(path).c_str()); }

bool isDirectoryAttribute(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The volume and file index that name one file, read through a handle that asks for no access.
bool fileIdentity(const std::string& path, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = ::CreateFileW(widen(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                                      nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return known;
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

OpenedFile openBinaryForReading(const std::string& path) {
  // Windows does not open a directory as a file; say what it is, as reading it does elsewhere.
  if (isDirectoryAttribute(attributesOf(path))) return EISDIR;
  errno = 0;
  std::FILE* file = ::_wfopen(widen(path).c_str(), L"rb");
  if (file == nullptr) return errno != 0 ? errno : ENOENT;
  return file;
}

bool opensForReading(const std::string& path) {
  if (isDirectoryAttribute(attributesOf(path))) return true;
  std::FILE* file = ::_wfopen(widen(path).c_str(), L"r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool isDirectory(const std::string& path) { return isDirectoryAttribute(attributesOf(path)); }

bool isSameFile(const std::string& path, const std::string& linkPath) {
  BY_HANDLE_FILE_INFORMATION file{};
  BY_HANDLE_FILE_INFORMATION link{};
  if (!fileIdentity(path, 0, file) || !fileIdentity(linkPath, FILE_FLAG_OPEN_REPARSE_POINT, link)) {
    return false;
  }
  return file.dwVolumeSerialNumber == link.dwVolumeSerialNumber &&
         file.nFileIndexHigh == link.nFileIndexHigh && file.nFileIndexLow == link.nFileIndexLow;
}

OpenedFile createTextFile(const std::string& path) {
  const std::wstring wide = widen(path);
  const int fd = ::_wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT,
                          _S_IREAD | _S_IWRITE);
  if (fd < 0) return errno;
  std::FILE* file = ::_fdopen(fd, "w");
  if (file == nullptr) {
    const int code = errno;
    ::_close(fd);
    ::_wremove(wide.c_str());
    return code;
  }
  return file;
}

int replaceFile(const std::string& from, const std::string& to) {
  if (::MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return 0;
  }
  return errnoFor(::GetLastError());
}

void removeFile(const std::string& path) { ::_wremove(widen(path).c_str()); }

std::string errorText(int code) { return std::strerror(code); }

}  // namespace quorvel::platform
