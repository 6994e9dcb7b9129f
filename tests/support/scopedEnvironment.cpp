/*
 * Sets one environment variable for the lifetime of a ScopedEnvironment and restores it in the
 * destructor: the earlier value comes back, or the variable is removed if there was none. A
 * nullopt value removes it meanwhile.
 */
#include "tests/support/scopedEnvironment.h"

#include <cstdlib>
#include <ctime>

namespace shopmover {
namespace {

void setVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // An empty value removes the variable there.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
  // Later time conversions see a changed TZ only after tzset.
  if (name == "TZ") tzset();
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value)
    : name_(std::move(name)) {
  if (const char* previous = std::getenv(name_.c_str())) saved_ = previous;
  setVariable(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { setVariable(name_, saved_); }

}  // namespace shopmover
