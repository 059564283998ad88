#pragma once

#include <string>

// Numbers that must differ between any two payments, however close in time: drawn from the system's
// secure random source, never from the clock.
namespace TradeNumber {

// 15 characters of "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ".
std::string generate();
// The decimal text of a random 32-bit number.
std::string nonce();

}
