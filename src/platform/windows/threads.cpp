// Windows: processors of the process's affinity mask, threads started with
// _beginthreadex, and thread descriptions. Nothing forks there.
#include <windows.h>
#include <process.h>

#include <bit>
#include <new>

#include "platform/threads.hpp"

namespace vf::platform {
namespace {

struct Start {
  void (*entry)(void*);
  void* argument;
};

unsigned __stdcall run_start(void* raw) {
  const Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  start.entry(start.argument);
  return 0;
}

// The first thread of the process, noted when the module is loaded (which
// the interpreter does on its main thread as a rule).
const DWORD first_thread = GetCurrentThreadId();

}  // namespace

unsigned usable_processors(const ProcessorSources&) noexcept {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

long configured_processors() noexcept {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<long>(info.dwNumberOfProcessors);
}

bool start_detached_thread(void (*entry)(void*), void* argument, std::size_t stack_bytes) noexcept {
  auto* start = new (std::nothrow) Start{entry, argument};
  if (start == nullptr) return false;
  const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_start,
                                               start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    delete start;
    return false;
  }
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return true;
}

void name_this_thread(const char* name) noexcept {
  // SetThreadDescription exists from Windows 10 1607: looked up, not linked.
  using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto describe = reinterpret_cast<Describe>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (describe == nullptr) return;
  wchar_t wide[32] = {};
  for (int i = 0; i < 31 && name[i] != '\0'; ++i) wide[i] = static_cast<unsigned char>(name[i]);
  describe(GetCurrentThread(), wide);
}

std::string current_thread_name() {
  if (GetCurrentThreadId() == first_thread) return "main";
  using Read = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  static const auto read = reinterpret_cast<Read>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  std::string name;
  PWSTR wide = nullptr;
  if (read != nullptr && SUCCEEDED(read(GetCurrentThread(), &wide)) && wide != nullptr) {
    for (PWSTR c = wide; *c != 0; ++c) name += *c < 128 ? static_cast<char>(*c) : '?';
    LocalFree(wide);
  }
  return name.empty() ? "<unnamed>" : name;
}

void after_fork_in_child(void (*)()) noexcept {}

}  // namespace vf::platform
