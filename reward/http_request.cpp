/*
 * Holds the half of a request that needs no transport: the constructor fixes address, method,
 * time-out and callback, the setters collect a raw body or form fields, and FormText turns the
 * fields into body text for the transfer code.
 */
#include "reward/http_request.h"

#include <algorithm>
#include <cctype>

namespace {

// Lets a method given as "post" match the later test for "POST"; toupper needs the unsigned char,
// as negative values are undefined for it.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::string UrlEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High four bits first: a space (0x20) becomes "%20".
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

}  // namespace

HTTPRequest::HTTPRequest(std::string url_, std::string method_, int timeoutMs, Callback callback_)
    : url(std::move(url_)), timeout(timeoutMs), callback(std::move(callback_)), method(Upper(std::move(method_))) {}

void HTTPRequest::SetPostBytes(std::string bytes, std::string type) {
  postBytes = std::move(bytes);
  contentType = std::move(type);
}

void HTTPRequest::AddPostData(const std::string& key, const std::string& value) { postBuilder.emplace_back(key, value); }

std::string HTTPRequest::FormText() const {
  std::string out;
  for (auto& [k, v] : postBuilder) {
    if (!out.empty()) out += "&";
    out += UrlEncode(k) + "=" + UrlEncode(v);
  }
  return out;
}
