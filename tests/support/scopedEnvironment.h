#pragma once
// An environment variable set (or removed) for the life of a scope, then put
// back as it was; changes of TZ take effect at once. Not thread-safe, as the
// environment is not.

#include <optional>
#include <string>

namespace shopmover {

class ScopedEnvironment {
 public:
  // `value` nullopt removes the variable for the scope.
  ScopedEnvironment(std::string name, std::optional<std::string> value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace shopmover
