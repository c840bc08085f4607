// Culture-invariant number and text formats the game's labels use.
#pragma once
#include <string>

#include <glm/vec3.hpp>

namespace pd {

// "N0": grouped thousands, no decimals ("12,345", "-1,000").
std::string FormatN0(long long value);
std::string FormatN0(double value);  // rounded half away from zero
// The shortest text that reads back as the same float ("13", "12.5", "0.1").
std::string ShortestFloat(float value);
// The default vector form: "(1.00, 2.50, -3.00)".
std::string FormatVector(const glm::vec3& v);
std::string ToUpper(std::string s);

}  // namespace pd
