#pragma once
// The handler's answers: the protocol's error codes and statuses, and the refusal a check gives
// before any answer is made.
#include <cstddef>
#include <string>
#include <string_view>

#include "wire/Http.h"
#include "wire/Json.h"

namespace bedwise::service {

// Error codes of the protocol that this service answers with.
inline constexpr int kCodeInternalError = 1;
// The database is out of reach for now (status 503): clients retry.
inline constexpr int kCodeServiceUnavailable = 2;
inline constexpr int kCodeObjectNotFound = 101;
inline constexpr int kCodeInvalidQuery = 102;
inline constexpr int kCodeInvalidClassName = 103;
inline constexpr int kCodeInvalidKeyName = 105;
inline constexpr int kCodeInvalidJson = 107;
inline constexpr int kCodeIncorrectType = 111;
inline constexpr int kCodeDuplicateRequest = 159;
// A write past one of the server's limits (keys per write, key name length, keys per class, object
// size); the message names the limit and its value.
inline constexpr int kCodeLimitExceeded = 140;

// A failed check: the write (if any) rolls back and the client gets errorAnswer(code, message).
struct Refusal {
  int code;
  std::string message;
};

// Compact JSON text; broken UTF-8 replaced rather than failing.
std::string dump(const wire::Json& j);

wire::HttpResponse jsonAnswer(int status, std::string body);
// {"code":N,"error":...}: 404 for not found, 500 for an internal error, 503 (with Retry-After) for
// storage out of reach, 400 for the rest.
wire::HttpResponse errorAnswer(int code, const std::string& message);
wire::HttpResponse errorAnswer(const Refusal& refusal);
// {"error":...} without a code, for answers outside the protocol's errors (403, 404 routes, 413).
wire::HttpResponse plainError(int status, const char* message);

// A name from the request as an error text repeats it: long ones are cut.
std::string echoed(std::string_view name);

}  // namespace bedwise::service
