// A print job captured in memory, for tests of the port and the merge engine.
#ifndef CLIENTDB_TESTS_OUTPUT_MERGE_TEST_SUPPORT_H_
#define CLIENTDB_TESTS_OUTPUT_MERGE_TEST_SUPPORT_H_

#include <memory>
#include <string>
#include <string_view>

#include "output/output_port.h"
#include "platform/devices.h"

namespace clientdb {

class CapturedChannel : public OutputChannel {
 public:
  explicit CapturedChannel(std::string& sink) : sink_(sink) {}
  bool Write(std::string_view bytes) override {
    if (refuse_after_ >= 0 && static_cast<long>(sink_.size() + bytes.size()) > refuse_after_) {
      return false;
    }
    sink_ += bytes;
    return true;
  }
  bool Close() override { return true; }
  void Abort() override {}
  std::string Problem() const override { return "disk full"; }
  long refuse_after_ = -1;  // bytes accepted in all before writes are refused

 private:
  std::string& sink_;
};

// An open port of index port_index whose output lands in sink.
inline OutputPort CapturedPort(std::string& sink, int page_length = 66,
                               int port_index = kPortDiskFile) {
  OutputPort port;
  port.port_index = port_index;
  port.device_name = "OUTPUT.FIL";
  port.page_length = page_length;
  port.channel = std::make_unique<CapturedChannel>(sink);
  return port;
}

}  // namespace clientdb

#endif  // CLIENTDB_TESTS_OUTPUT_MERGE_TEST_SUPPORT_H_
