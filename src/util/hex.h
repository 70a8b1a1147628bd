// Codes written as the tables and reports of the tool write them: two upper-case hex digits a
// byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorvel {

// Adds the two digits of `byte` to `text`.
void appendHex(std::string& text, std::uint8_t byte);

// The digits of `bytes`, in their order ("FC00").
std::string hexBytes(std::span<const std::uint8_t> bytes);

// A number as the reports write an offset or address: "0x1F20".
std::string hexNumber(std::uint64_t value);

}  // namespace quorvel
