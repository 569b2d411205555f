#include "service/PiecedBody.h"

#include <algorithm>

namespace bedwise::service {

void PiecedBody::append(std::string_view text) {
  if (pieces_.empty() || pieces_.back().taken) pieces_.push_back(Piece{});
  pieces_.back().text.append(text);
  size_ += text.size();
}

void PiecedBody::take(std::string&& text, std::size_t from) {
  from = std::min(from, text.size());
  size_ += text.size() - from;
  pieces_.push_back(Piece{std::move(text), from, true});
}

std::size_t PiecedBody::read(char* out, std::size_t max) {
  std::size_t n = 0;
  while (n < max && !pieces_.empty()) {
    Piece& p = pieces_.front();
    const std::size_t k = std::min(max - n, p.text.size() - p.at);
    std::copy_n(p.text.data() + p.at, k, out + n);  // bytes of a body, not a C string
    n += k;
    p.at += k;
    if (p.at == p.text.size()) pieces_.pop_front();  // its memory goes as soon as it is sent
  }
  size_ -= n;
  return n;
}

}  // namespace bedwise::service
