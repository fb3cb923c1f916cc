/*
 * Turns lines of XML into a node tree with a state machine that consumes a character, or a run of
 * characters, at a time. ReadLine checks and trims a line, then ReadCharacter spends it according
 * to the current state; outside a tag, ReadOutside picks the next state from the opening
 * characters of the markup. token_ gathers the tag name, value or section being read, while
 * current_ and open_lines_ track the open elements. Lines must come in file order, and Finish must
 * follow the last one, because it is the step that notices input stopping halfway.
 */
#include "foundation/xml_reader.h"

#include <algorithm>

#include "foundation/ascii_text.h"
#include "foundation/xml_escape.h"
#include "foundation/xml_node.h"

namespace quelmo {

namespace {

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

// current_ starts at the root, so current_ == &document_ means that no element is open. Both
// references are kept, so their targets must outlive the reader.
TkxXMLReader::TkxXMLReader(TkxXMLNode& document, int& declaration_state)
    : document_(document), declaration_state_(declaration_state), current_(&document) {}

void TkxXMLReader::ReadLine(std::string_view raw_line) {
  ++line_number_;
  // Checked on the raw line, so that a NUL at either end is still there to be found.
  if (raw_line.find('\0') != std::string_view::npos)
    Fail("the line holds a NUL character, so the file is not a text file");
  std::string_view line = TrimBlanksAndControls(raw_line);
  if (line.empty()) return;
  // "#" lines are comments only in files that start with an element instead of a declaration.
  if (declaration_state_ == 1 && line.front() == '#') return;
  // Applies to later lines too, until the first element opens. A line that goes on with a comment
  // or tag begun earlier is exempt through the state test.
  if (!element_seen_ && state_ == State::kOutside && line.front() != '<')
    throw EkxXMLException(
        "First line is not a tagged line. Insert a tag before inserting attributes.", line_number_);
  // A blank first line has returned above and leaves declaration_state_ as it was, as does a
  // declared version other than "1.0".
  if (line_number_ == 1) {
    constexpr std::string_view kMarker = "<?xml version=";
    if (size_t marker = line.find(kMarker); marker != std::string_view::npos) {
      const std::string_view version = TrimBlanksAndControls(line.substr(marker + kMarker.size()));
      if (version.starts_with("\"1.0\"")) declaration_state_ = 2;
    } else if (declaration_state_ == 0) {
      declaration_state_ = 1;
    }
  }
  for (size_t i = 0; i < line.size();) i += ReadCharacter(line, i);
  EndOfLine();
}

size_t TkxXMLReader::ReadOutside(std::string_view line, size_t i) {
  if (line[i] != '<') return 1;  // text between elements is not kept
  std::string_view rest = line.substr(i);
  // Finish names this line when the file ends inside a comment or section, and OpenElement stores
  // it for the new element.
  construct_line_ = line_number_;
  token_.clear();
  if (rest.starts_with("</")) {
    state_ = State::kClosingName;
    return 2;
  }
  // The longer openings are tested before the plain "<!", which would match them too and end them
  // at the first ">".
  if (StartsWithAscii(rest, "<![CDATA[")) {
    state_ = State::kCData;
    return 9;
  }
  if (rest.starts_with("<!--")) {
    state_ = State::kComment;
    return 4;
  }
  if (rest.starts_with("<!")) {
    state_ = State::kDeclaration;
    return 2;
  }
  if (rest.starts_with("<?")) {
    state_ = State::kProcessingInstruction;
    return 2;
  }
  state_ = State::kTagName;
  return 1;
}

size_t TkxXMLReader::ReadCharacter(std::string_view line, size_t i) {
  const char c = line[i];
  // Skips to the end of `terminator`, or over the rest of the line when it is not there.
  auto skip_past = [&](std::string_view terminator, std::string* collect) -> size_t {
    size_t end = line.find(terminator, i);
    size_t stop = end == std::string_view::npos ? line.size() : end;
    if (collect) collect->append(line.substr(i, stop - i));
    // Without the terminator the state stays, so the next line carries on in the same construct.
    // Reaching kOutside is how the cases below see that the end was found.
    if (end == std::string_view::npos) return line.size() - i;
    state_ = State::kOutside;
    return end - i + terminator.size();
  };
  switch (state_) {
    case State::kOutside:
      return ReadOutside(line, i);
    case State::kTagName:
      // A blank, ">" or "/" ends the name, and the element is opened at once so that attributes
      // have a node to go to.
      if (IsBlankOrControl(c)) {
        OpenElement();
        state_ = State::kAttributes;
      } else if (c == '>') {
        OpenElement();
        state_ = State::kOutside;
      } else if (c == '/') {
        // An empty element is opened and closed right here; kEmptyTagEnd then accepts nothing but
        // ">".
        OpenElement();
        CloseElement();
        state_ = State::kEmptyTagEnd;
      } else if (c == '<') {
        Fail("the tag " + Quoted("<" + token_) + " is not closed");
      } else {
        token_ += c;
      }
      return 1;
    case State::kClosingName:
      if (c == '>' || c == '/') {
        CloseElement();
        state_ = State::kOutside;
      } else if (c == '<') {
        Fail("the closing tag " + Quoted("</" + token_) + " is not closed");
      } else if (!IsBlankOrControl(c)) {
        token_ += c;
      }
      return 1;
    case State::kAttributes:
      if (IsBlankOrControl(c)) return 1;
      if (c == '>') {
        state_ = State::kOutside;
      } else if (c == '/') {
        CloseElement();
        state_ = State::kEmptyTagEnd;
      } else if (c == '=' || c == '"' || c == '\'' || c == '<') {
        Fail("unexpected " + Quoted(std::string(1, c)) + " in the tag of element " +
             Quoted(current_->Name()));
      } else {
        attribute_name_.assign(1, c);
        state_ = State::kAttributeName;
      }
      return 1;
    case State::kAttributeName:
      if (IsBlankOrControl(c)) {
        state_ = State::kAfterAttributeName;
      } else if (c == '=') {
        state_ = State::kBeforeValue;
      } else if (c == '>' || c == '/' || c == '<' || c == '"' || c == '\'') {
        Fail("attribute " + Quoted(attribute_name_) + " has no value");
      } else {
        attribute_name_ += c;
      }
      return 1;
    case State::kAfterAttributeName:
      if (c == '=') {
        state_ = State::kBeforeValue;
      } else if (!IsBlankOrControl(c)) {
        Fail("attribute " + Quoted(attribute_name_) + " has no value");
      }
      return 1;
    case State::kBeforeValue:
      if (c == '"') {
        // Only what the writer can write back, so every file read can be saved again.
        if (!IsXMLName(attribute_name_))
          Fail("attribute name " + Quoted(attribute_name_) + " is not a valid XML name");
        token_.clear();
        construct_line_ = line_number_;
        state_ = State::kAttributeValue;
      } else if (!IsBlankOrControl(c)) {
        Fail("the value of attribute " + Quoted(attribute_name_) + " is not in double quotes");
      }
      return 1;
    case State::kAttributeValue: {
      size_t used = skip_past("\"", &token_);
      // skip_past left kOutside to signal the closing quote, but the tag itself is still open, so
      // the state goes back to kAttributes. Decoding waits until the whole value is collected,
      // since it may span lines.
      if (state_ == State::kOutside) {
        current_->AddAttribute(attribute_name_, XMLDecode(token_));
        state_ = State::kAttributes;
      }
      return used;
    }
    case State::kEmptyTagEnd:
      if (c != '>') Fail("\">\" expected after \"/\"");
      state_ = State::kOutside;
      return 1;
    case State::kCData: {
      size_t used = skip_past("]]>", &token_);
      // Character data goes in as read, without the decoding that attribute values get.
      if (state_ == State::kOutside) current_->AppendCData(token_);
      return used;
    }
    case State::kComment:
      return skip_past("-->", nullptr);
    case State::kDeclaration:
      return skip_past(">", nullptr);
    case State::kProcessingInstruction:
      return skip_past("?>", nullptr);
  }
  return 1;
}

// ReadCharacter sees no line break, so its effect is applied here. Without the kAttributeName
// case, a name at the end of one line would run together with the first characters of the next.
void TkxXMLReader::EndOfLine() {
  switch (state_) {
    case State::kTagName:
      OpenElement();
      state_ = State::kAttributes;
      break;
    case State::kAttributeName:
      state_ = State::kAfterAttributeName;
      break;
    case State::kAttributeValue:
    case State::kCData:
      // The break is part of the value or section and is stored as CR LF.
      token_ += "\r\n";
      break;
    default:
      break;
  }
}

void TkxXMLReader::OpenElement() {
  if (token_.empty()) Fail("a tag has no element name");
  if (!IsXMLName(token_)) Fail("element name " + Quoted(token_) + " is not a valid XML name");
  // Tested before the node is added: with 1000 elements open, the next one is refused.
  if (static_cast<int>(open_lines_.size()) >= kMaxDepth)
    Fail("elements are nested more than " + std::to_string(kMaxDepth) + " levels deep");
  current_ = current_->AddNode(token_);
  current_->SetComplete(false);
  // Grows and shrinks in step with current_, so the last entry is the starting line of the
  // innermost open element.
  open_lines_.push_back(construct_line_);
  element_seen_ = true;
}

void TkxXMLReader::CloseElement() {
  // Besides reporting a stray closing tag, this keeps pop_back from running on an empty vector and
  // current_ from moving above the root.
  if (current_ == &document_)
    Fail("the closing tag " + Quoted("</" + token_ + ">") + " has no open element");
  current_->SetComplete(true);
  current_ = current_->Parent();
  open_lines_.pop_back();
}

// Looks first for an unfinished construct, then for an open element, then for a file with no
// element at all. Each failure sets line_number_ beforehand, because Fail takes the line from
// there.
void TkxXMLReader::Finish() {
  std::string inside;
  switch (state_) {
    case State::kOutside:
      break;
    case State::kAttributeValue:
      inside = "the value of attribute " + Quoted(attribute_name_);
      break;
    case State::kCData:
      inside = "a character data section";
      break;
    case State::kComment:
      inside = "a comment";
      break;
    case State::kDeclaration:
    case State::kProcessingInstruction:
      inside = "a declaration";
      break;
    default:
      inside = "a tag";
      break;
  }
  if (!inside.empty()) {
    line_number_ = construct_line_;
    Fail("the file ends inside " + inside + " that starts here");
  }
  if (current_ != &document_) {
    line_number_ = open_lines_.back();
    Fail("element " + Quoted(current_->Name()) + " is not closed before the end of the file");
  }
  if (!element_seen_) {
    line_number_ = std::max(line_number_, 1);
    Fail("the file ends without any element");
  }
}

void TkxXMLReader::Fail(const std::string& what) const {
  throw EkxXMLException("Error in line " + std::to_string(line_number_) + ": " + what + ".",
                        line_number_);
}

}  // namespace quelmo
