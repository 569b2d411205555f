#pragma once
// An answer body kept as the texts it is made of, sent one after the other and each let go once
// sent: a find's stored objects go out as they were read, never copied into one answer text.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "wire/Http.h"

namespace bedwise::service {

class PiecedBody final : public wire::BodySource {
 public:
  // Short text, joined to the piece before it when that one is short too.
  void append(std::string_view text);
  // A whole text taken over as one piece, of which the bytes from `from` on are sent.
  void take(std::string&& text, std::size_t from = 0);

  std::size_t size() const override { return size_; }
  std::size_t read(char* out, std::size_t max) override;

 private:
  struct Piece {
    std::string text;
    std::size_t at = 0;  // next byte to send
    bool taken = false;
  };
  std::deque<Piece> pieces_;
  std::size_t size_ = 0;
};

}  // namespace bedwise::service
