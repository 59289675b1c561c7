/*
 * Runs the program body inside one chain of handlers that turns whatever it throws into an Ending,
 * which stays not orderly unless a branch says otherwise.
 */
#include "terminal/run.h"

#include <exception>
#include <new>

#include "pc/platform.h"

namespace kalderun {

Ending RunToEnd(const std::function<void()>& body) {
  Ending ending;
  try {
    body();
    ending.orderly = true;
  } catch (const ProgramExit& e) {
    ending.code = e.code;
    ending.epilogue = e.epilogue;
    ending.report = e.report;
    ending.orderly = e.code == 0 || e.code == 1;
  } catch (const RuntimeError& e) {
    // An exit status holds eight bits, so error 257 would end with 1.
    ending.code = e.number & 0xFF;
    const std::string cause = RuntimeErrorCauseText(e);
    ending.report = (cause.empty() ? "" : cause + "\n") + RuntimeErrorText(e);
  } catch (const std::bad_alloc& e) {
    // std::bad_alloc derives from std::exception, so its handler has to stand before the general
    // one.
    ending.code = kInternalErrorCode;
    ending.report = std::string("kalderun: out of memory (") + e.what() + ")";
  } catch (const std::exception& e) {
    ending.code = kInternalErrorCode;
    ending.report = std::string("kalderun: internal error: ") + e.what();
  } catch (...) {
    ending.code = kInternalErrorCode;
    ending.report = "kalderun: internal error: an unknown exception";
  }
  return ending;
}

}  // namespace kalderun
