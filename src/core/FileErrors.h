#pragma once

#include <stdexcept>
#include <string>

// Raised by CopyFile for the source side: "Cannot open file <path>" when it cannot be opened, "Cannot
// read file <path>: <reason>" when a read fails in the middle of a copy.
class EFOpenError : public std::runtime_error
{
  public:
    explicit EFOpenError(const std::string &message) : std::runtime_error(message) {}
    static EFOpenError CannotOpen(const std::string &path) { return EFOpenError("Cannot open file " + path); }
};

// Raised by CopyFile for the destination side: "Cannot create file <path>" when it cannot be created,
// "Cannot write file <path>: <reason>" when a write, fsync, close or the final rename fails.
class EFCreateError : public std::runtime_error
{
  public:
    explicit EFCreateError(const std::string &message) : std::runtime_error(message) {}
    static EFCreateError CannotCreate(const std::string &path)
    {
        return EFCreateError("Cannot create file " + path);
    }
};

// Raised by the workflow when a file refuses deletion: "Cannot delete file <path>: <reason>".
class EDeleteError : public std::runtime_error
{
  public:
    EDeleteError(const std::string &path, const std::string &reason)
        : std::runtime_error("Cannot delete file " + path + ": " + reason)
    {
    }
};
