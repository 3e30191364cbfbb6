/*
 * Compiles an xBase expression over the fields of one table into a tree of typed nodes, then
 * evaluates that tree against record images. Expr::compile runs a recursive-descent Parser with
 * one token of lookahead. It resolves fields and functions, checks operand types and fills an
 * Expr::Program. eval_node and eval_call then walk the tree from its root and read values without
 * repeating those type checks. Compiled programs are held by shared pointer, and for_record works
 * on a copy, so the program it starts from stays unchanged.
 */
#include "engine/expr.h"

#include <cstring>

#include "engine/error.h"

namespace engine {

namespace {

enum class Op : uint8_t {
  Lit,
  Field,
  Neg,
  Not,
  And,
  Or,
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  EqExact,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Contains,
  Call
};

// A function needs a row in kFunctions, a case in parse_call for its types and width, and a case
// in eval_call for its result. Several names may share one value, as IF and IIF do.
enum class Fn : uint8_t {
  Upper,
  Str,
  StrZero,
  Dtos,
  Dtoc,
  Ctod,
  RecNo,
  Deleted,
  If,
  Padr,
  AllTrim,
  Trim,
  Val,
  Left,
  Substr,
  Len,
  Empty
};

struct FnInfo {
  const char* name;
  Fn fn;
  int min_args, max_args;
};

const FnInfo kFunctions[] = {
    {"UPPER", Fn::Upper, 1, 1}, {"STR", Fn::Str, 1, 3},         {"STRZERO", Fn::StrZero, 1, 3},
    {"DTOS", Fn::Dtos, 1, 1},   {"DTOC", Fn::Dtoc, 1, 1},       {"CTOD", Fn::Ctod, 1, 1},
    {"RECNO", Fn::RecNo, 0, 0}, {"DELETED", Fn::Deleted, 0, 0}, {"IIF", Fn::If, 3, 3},
    {"IF", Fn::If, 3, 3},       {"PADR", Fn::Padr, 2, 3},       {"ALLTRIM", Fn::AllTrim, 1, 1},
    {"TRIM", Fn::Trim, 1, 1},   {"RTRIM", Fn::Trim, 1, 1},      {"VAL", Fn::Val, 1, 1},
    {"LEFT", Fn::Left, 2, 2},   {"SUBSTR", Fn::Substr, 2, 3},   {"LEN", Fn::Len, 1, 1},
    {"EMPTY", Fn::Empty, 1, 1},
};

// Results longer than this are refused: no key, filter or condition needs them, and
// an expression from a damaged index must not make the engine allocate without end.
constexpr int kMaxString = 65535;
// Counted in parse_or, parse_not and parse_unary, so one level of parentheses costs three. With a
// limit of 200, 65 nested pairs around an operand compile (66 × 3 = 198) and a 66th pair is
// refused.
constexpr int kMaxDepth = 200;
constexpr int kDivScale = 10;  // decimals kept by "/" beyond those of its operands

// One operation. `args` holds indexes into Program::nodes, and operands are added before the node
// that uses them, so they have lower indexes. `type` is fixed at compile time. `width` is the
// length in bytes of a character result, or -1 when it is not known before evaluation. `fn` has
// meaning only when `op` is Call.
struct Node {
  Op op = Op::Lit;
  Fn fn = Fn::Upper;
  Type type = Type::Char;
  int width = -1;
  std::vector<int> args;
  Value lit;
  DbfField field;
};

enum class Tok {
  End,
  Str,
  Num,
  True,
  False,
  Ident,
  And,
  Or,
  Not,
  LParen,
  RParen,
  Comma,
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  EqExact,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Dollar,
  Arrow
};

// For a string literal `text` excludes the delimiters; for the other kinds it is the source text
// as written. `pos` is the zero-based start of the token, used in error messages.
struct Token {
  Tok kind = Tok::End;
  std::string text;
  size_t pos = 0;
};

}  // namespace

// The compiled form. `fields_used` runs parallel to the field list given to compile. `recno` and
// `deleted` are set when the call is parsed, so they are true even if the call sits in an IF
// branch that evaluation never reaches.
struct Expr::Program {
  std::string text;
  std::vector<Node> nodes;
  int root = -1;
  std::vector<bool> fields_used;
  bool recno = false;
  bool deleted = false;
};

namespace {

class Parser {
 public:
  Parser(std::string_view text, const std::vector<DbfField>& fields, Expr::Program& prog)
      : s_(text), fields_(fields), prog_(prog) {
    // Sized before the first token is read, because parse_primary writes to it by field index.
    prog_.fields_used.assign(fields.size(), false);
    next();
  }

  // The expression must use up the whole text: "A B" stops at B with an error. Blank text fails
  // earlier, in parse_primary, because no operand is found.
  int parse_all() {
    int n = parse_or();
    if (tok_.kind != Tok::End) fail("unexpected '" + tok_.text + "'");
    return n;
  }

 private:
  // Reports the current token's position counted from 1 and passes the whole expression as the
  // error's operation.
  [[noreturn]] void fail(const std::string& what) const {
    throw RtError("BASE", EG_SYNTAX, SUB_EXPR,
                  "Syntax error: " + what + " at position " + std::to_string(tok_.pos + 1), {},
                  std::string(s_));
  }
  // Gives no position: types are checked after the operands have been consumed, so the current
  // token already lies beyond the place at fault.
  [[noreturn]] void type_fail(const std::string& what) const {
    throw RtError("BASE", EG_ARG, SUB_EXPR, "Argument error: " + what, {}, std::string(s_));
  }

  // --- lexer -------------------------------------------------------------------
  static bool ident_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // Replaces tok_ with the next token and leaves i_ just past it. At the end of the text the kind
  // stays End, and further calls keep returning End.
  void next() {
    size_t n = s_.size();
    while (i_ < n && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    tok_ = Token();
    // Set before anything can fail, so that fail() points at the start of the token being read.
    tok_.pos = i_;
    if (i_ >= n) return;
    char c = s_[i_];
    auto take = [&](Tok k, size_t len) {
      tok_.kind = k;
      tok_.text = std::string(s_.substr(i_, len));
      i_ += len;
    };
    char d = i_ + 1 < n ? s_[i_ + 1] : '\0';
    // Strings have no escape sequence: the first closing delimiter ends them. To hold one kind of
    // quote, a literal is written with another, as in [it's "so"].
    if (c == '\'' || c == '"' || c == '[') {
      char close = c == '[' ? ']' : c;
      size_t j = s_.find(close, i_ + 1);
      if (j == std::string_view::npos) fail("unterminated string");
      tok_.kind = Tok::Str;
      tok_.text = std::string(s_.substr(i_ + 1, j - i_ - 1));
      i_ = j + 1;
      return;
    }
    if (digit(c) || (c == '.' && digit(d))) {
      size_t j = i_;
      while (j < n && digit(s_[j])) ++j;
      // A point followed by a letter is left alone because it may open a dotted word: "1.AND."
      // gives the number 1 and then .AND., while "1.5" and a trailing "1." keep their point.
      if (j < n && s_[j] == '.' && (j + 1 >= n || digit(s_[j + 1]) || !ident_start(s_[j + 1]))) {
        ++j;
        while (j < n && digit(s_[j])) ++j;
      }
      take(Tok::Num, j - i_);
      return;
    }
    if (c == '.') {
      size_t j = i_ + 1;
      while (j < n && ident_start(s_[j])) ++j;
      if (j < n && s_[j] == '.') {
        // field_key ignores case, so .and. and .AND. are the same word. A word that is not listed
        // leaves k at End and falls through to the error below.
        std::string w = field_key(s_.substr(i_ + 1, j - i_ - 1));
        Tok k = Tok::End;
        if (w == "T" || w == "Y")
          k = Tok::True;
        else if (w == "F" || w == "N")
          k = Tok::False;
        else if (w == "AND")
          k = Tok::And;
        else if (w == "OR")
          k = Tok::Or;
        else if (w == "NOT")
          k = Tok::Not;
        if (k != Tok::End) {
          take(k, j - i_ + 1);
          return;
        }
      }
      fail("unexpected '.'");
    }
    if (ident_start(c)) {
      size_t j = i_;
      while (j < n && (ident_start(s_[j]) || digit(s_[j]))) ++j;
      take(Tok::Ident, j - i_);
      return;
    }
    switch (c) {
      case '(':
        return take(Tok::LParen, 1);
      case ')':
        return take(Tok::RParen, 1);
      case ',':
        return take(Tok::Comma, 1);
      case '+':
        return take(Tok::Plus, 1);
      case '-':
        // "->" is taken as one token so that ALIAS->FIELD gets its own error message instead of
        // being read as a minus and a comparison.
        return d == '>' ? take(Tok::Arrow, 2) : take(Tok::Minus, 1);
      case '*':
        return take(Tok::Star, 1);
      case '/':
        return take(Tok::Slash, 1);
      case '%':
        return take(Tok::Percent, 1);
      case '$':
        return take(Tok::Dollar, 1);
      case '#':
        return take(Tok::Ne, 1);
      case '=':
        return d == '=' ? take(Tok::EqExact, 2) : take(Tok::Eq, 1);
      case '!':
        // The two-character form is tried first; otherwise "!=" would be split into a negation and
        // an equals sign.
        return d == '=' ? take(Tok::Ne, 2) : take(Tok::Not, 1);
      case '<':
        if (d == '>') return take(Tok::Ne, 2);
        return d == '=' ? take(Tok::Le, 2) : take(Tok::Lt, 1);
      case '>':
        return d == '=' ? take(Tok::Ge, 2) : take(Tok::Gt, 1);
      default:
        tok_.text = std::string(1, c);
        fail("unexpected character '" + tok_.text + "'");
    }
  }

  // --- nodes -------------------------------------------------------------------
  int add(Node n) {
    prog_.nodes.push_back(std::move(n));
    return static_cast<int>(prog_.nodes.size() - 1);
  }
  const Node& at(int i) const { return prog_.nodes[i]; }

  // Counts recursion for the lifetime of a grammar function. If the limit is exceeded the
  // constructor throws and the destructor does not run, but the exception also ends the parse, so
  // the count is not used again.
  struct Depth {
    explicit Depth(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.fail("expression nested too deeply");
    }
    ~Depth() { --p_.depth_; }
    Parser& p_;
  };

  // Builds a two-operand node after checking that the operator accepts the operand types. This is
  // where mixed types are refused, so the evaluator can pick its branch from the operands without
  // checking them again.
  int binary(Op op, int a, int b, const char* sym) {
    Node n;
    n.op = op;
    n.args = {a, b};
    Type ta = at(a).type, tb = at(b).type;
    int wa = at(a).width, wb = at(b).width;
    auto mismatch = [&]() { type_fail(std::string(type_name(ta)) + " " + sym + " " + type_name(tb)); };
    switch (op) {
      case Op::And:
      case Op::Or:
        if (ta != Type::Logical || tb != Type::Logical) mismatch();
        n.type = Type::Logical;
        break;
      case Op::Add:
        if (ta == Type::Char && tb == Type::Char) {
          // The joined length is known only if both lengths are: a 10-byte field plus a 3-byte
          // literal gives 13, but adding a TRIM() result gives -1.
          n.type = Type::Char;
          n.width = wa >= 0 && wb >= 0 ? wa + wb : -1;
        } else if (ta == Type::Number && tb == Type::Number) {
          n.type = Type::Number;
        } else if ((ta == Type::Date && tb == Type::Number) || (ta == Type::Number && tb == Type::Date)) {
          // The date may stand on either side of "+". In a subtraction it must come first, since a
          // number minus a date is refused below.
          n.type = Type::Date;
        } else {
          mismatch();
        }
        break;
      case Op::Sub:
        if (ta == Type::Char && tb == Type::Char) {
          n.type = Type::Char;
          // Character subtraction moves trailing blanks to the end instead of dropping them, so
          // the length is the same sum as for "+".
          n.width = wa >= 0 && wb >= 0 ? wa + wb : -1;
        } else if (ta == Type::Number && tb == Type::Number) {
          n.type = Type::Number;
        } else if (ta == Type::Date && tb == Type::Number) {
          n.type = Type::Date;
        } else if (ta == Type::Date && tb == Type::Date) {
          n.type = Type::Number;
        } else {
          mismatch();
        }
        break;
      case Op::Mul:
      case Op::Div:
      case Op::Mod:
        if (ta != Type::Number || tb != Type::Number) mismatch();
        n.type = Type::Number;
        break;
      case Op::Contains:
        if (ta != Type::Char || tb != Type::Char) mismatch();
        n.type = Type::Logical;
        break;
      // Comparisons need equal types on both sides; compare_values relies on this because it
      // switches on the left type alone.
      default:  // comparisons
        if (ta != tb) mismatch();
        n.type = Type::Logical;
    }
    return add(std::move(n));
  }

  // --- grammar -----------------------------------------------------------------
  int parse_or() {
    Depth guard(*this);
    int a = parse_and();
    while (tok_.kind == Tok::Or) {
      next();
      a = binary(Op::Or, a, parse_and(), ".OR.");
    }
    return a;
  }

  int parse_and() {
    int a = parse_not();
    while (tok_.kind == Tok::And) {
      next();
      a = binary(Op::And, a, parse_not(), ".AND.");
    }
    return a;
  }

  // Negation binds looser than the comparisons: "!A = B" means !(A = B). It calls itself, so
  // repeated negations are accepted up to the depth limit.
  int parse_not() {
    Depth guard(*this);
    if (tok_.kind == Tok::Not) {
      next();
      int a = parse_not();
      if (at(a).type != Type::Logical) type_fail(std::string("! of a ") + type_name(at(a).type) + " value");
      Node n;
      n.op = Op::Not;
      n.type = Type::Logical;
      n.args = {a};
      return add(std::move(n));
    }
    return parse_rel();
  }

  // Comparisons share one level and group to the left: "1 < 2 = .T." compares the logical result
  // of 1 < 2 with .T.
  int parse_rel() {
    int a = parse_add();
    while (true) {
      Op op;
      const char* sym;
      switch (tok_.kind) {
        case Tok::EqExact:
          op = Op::EqExact;
          sym = "==";
          break;
        case Tok::Eq:
          op = Op::Eq;
          sym = "=";
          break;
        case Tok::Ne:
          op = Op::Ne;
          sym = "<>";
          break;
        case Tok::Lt:
          op = Op::Lt;
          sym = "<";
          break;
        case Tok::Le:
          op = Op::Le;
          sym = "<=";
          break;
        case Tok::Gt:
          op = Op::Gt;
          sym = ">";
          break;
        case Tok::Ge:
          op = Op::Ge;
          sym = ">=";
          break;
        case Tok::Dollar:
          op = Op::Contains;
          sym = "$";
          break;
        default:
          return a;
      }
      next();
      a = binary(op, a, parse_add(), sym);
    }
  }

  int parse_add() {
    int a = parse_mul();
    while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
      bool plus = tok_.kind == Tok::Plus;
      next();
      a = binary(plus ? Op::Add : Op::Sub, a, parse_mul(), plus ? "+" : "-");
    }
    return a;
  }

  int parse_mul() {
    int a = parse_unary();
    while (tok_.kind == Tok::Star || tok_.kind == Tok::Slash || tok_.kind == Tok::Percent) {
      Tok k = tok_.kind;
      next();
      a = binary(k == Tok::Star    ? Op::Mul
                 : k == Tok::Slash ? Op::Div
                                   : Op::Mod,
                 a, parse_unary(),
                 k == Tok::Star    ? "*"
                 : k == Tok::Slash ? "/"
                                   : "%");
    }
    return a;
  }

  // A sign binds tighter than "*", so "-2 * 3" negates 2 first. A leading plus is checked for type
  // but adds no node.
  int parse_unary() {
    Depth guard(*this);
    if (tok_.kind == Tok::Minus || tok_.kind == Tok::Plus) {
      bool neg = tok_.kind == Tok::Minus;
      next();
      int a = parse_unary();
      if (at(a).type != Type::Number) type_fail(std::string("sign of a ") + type_name(at(a).type) + " value");
      if (!neg) return a;
      Node n;
      n.op = Op::Neg;
      n.type = Type::Number;
      n.args = {a};
      return add(std::move(n));
    }
    return parse_primary();
  }

  int parse_primary() {
    Node n;
    switch (tok_.kind) {
      case Tok::Str:
        if (tok_.text.size() > static_cast<size_t>(kMaxString)) fail("string too long");
        n.lit = Value(tok_.text);
        n.width = static_cast<int>(tok_.text.size());
        next();
        return add(std::move(n));
      case Tok::Num: {
        // Parsing fails when the whole part has more than 38 significant digits. Decimals beyond
        // the 18 that Decimal keeps are rounded, not refused.
        auto d = Decimal::parse(tok_.text);
        if (!d) fail("bad number " + tok_.text);
        n.lit = Value(*d);
        n.type = Type::Number;
        next();
        return add(std::move(n));
      }
      case Tok::True:
      case Tok::False:
        n.lit = Value(tok_.kind == Tok::True);
        n.type = Type::Logical;
        next();
        return add(std::move(n));
      case Tok::LParen: {
        // Parentheses produce no node; they only decide which operands the surrounding operator
        // receives.
        next();
        int a = parse_or();
        if (tok_.kind != Tok::RParen) fail("')' expected");
        next();
        return a;
      }
      case Tok::Ident: {
        std::string name = tok_.text;
        next();
        // A name followed by "(" is treated as a function even when a field has the same name;
        // without the parenthesis only fields are searched.
        if (tok_.kind == Tok::LParen) return parse_call(name);
        if (tok_.kind == Tok::Arrow) fail("aliases are not supported");
        // Only the first ten characters count, so CUSTOMER_NAME finds the field CUSTOMER_N. If two
        // fields have the same name, the first one is used.
        std::string key = field_key(name);
        for (size_t i = 0; i < fields_.size(); ++i) {
          if (fields_[i].name != key) continue;
          n.op = Op::Field;
          // The descriptor is copied, so the compiled expression does not depend on the caller's
          // field list staying alive.
          n.field = fields_[i];
          prog_.fields_used[i] = true;
          switch (n.field.type) {
            case 'N':
            case 'F':
              n.type = Type::Number;
              break;
            case 'L':
              n.type = Type::Logical;
              break;
            case 'D':
              n.type = Type::Date;
              break;
            // Field types without a case above are decoded as their raw bytes, so they take part
            // as text of the full field length.
            default:
              n.type = Type::Char;
              n.width = n.field.len;
          }
          return add(std::move(n));
        }
        throw RtError("BASE", EG_NOVAR, SUB_NOFIELD, "Variable does not exist: " + name, {}, std::string(s_));
      }
      case Tok::End:
        fail("expression ends too early");
      default:
        fail("unexpected '" + tok_.text + "'");
    }
  }

  // Finds an exact name first and an abbreviation second: SUBS and ALLT reach SUBSTR and ALLTRIM,
  // while SUB is too short to be accepted. Returns a pointer into the static table, or null for an
  // unknown name.
  const FnInfo* find_function(const std::string& name) {
    std::string up = field_key(name);
    if (name.size() > 10) up = name;  // field_key cuts; function names are short anyway
    for (auto& c : up) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (const auto& f : kFunctions)
      if (up == f.name) return &f;
    // Four or more letters abbreviate a longer name, as the desktop product allows.
    if (up.size() >= 4)
      for (const auto& f : kFunctions)
        if (std::strncmp(f.name, up.c_str(), up.size()) == 0) return &f;
    return nullptr;
  }

  // A literal numeric argument's value, when it is one.
  bool literal_int(int node, long long& out) const {
    const Node& n = at(node);
    // A signed number such as -1 is a Neg node over a literal, so it is not recognised here and
    // the caller leaves the width unknown.
    if (n.op != Op::Lit || n.type != Type::Number) return false;
    out = n.lit.num().to_int();
    return true;
  }

  // Entered with tok_ on the opening parenthesis. The name is looked up before the arguments are
  // parsed, so an unknown function is reported ahead of errors inside its parentheses.
  int parse_call(const std::string& name) {
    const FnInfo* f = find_function(name);
    if (!f) throw RtError("BASE", EG_NOFUNC, SUB_EXPR, "Unknown function: " + name, {}, std::string(s_));
    next();  // '('
    Node n;
    n.op = Op::Call;
    n.fn = f->fn;
    if (tok_.kind != Tok::RParen) {
      while (true) {
        n.args.push_back(parse_or());
        if (tok_.kind == Tok::Comma) {
          next();
          continue;
        }
        break;
      }
    }
    if (tok_.kind != Tok::RParen) fail("')' expected after the arguments of " + std::string(f->name));
    next();
    int argc = static_cast<int>(n.args.size());
    // Must come before the type checks below, which index n.args without testing its size.
    if (argc < f->min_args || argc > f->max_args)
      type_fail(std::string("wrong number of arguments to ") + f->name);
    auto arg_type = [&](int i) { return at(n.args[i]).type; };
    auto need = [&](int i, Type t) {
      if (arg_type(i) != t)
        type_fail(std::string(f->name) + " argument " + std::to_string(i + 1) + " must be " + type_name(t) +
                  ", not " + type_name(arg_type(i)));
    };
    long long v;
    switch (f->fn) {
      case Fn::Upper:
        need(0, Type::Char);
        n.type = Type::Char;
        n.width = at(n.args[0]).width;
        break;
      case Fn::Str:
      case Fn::StrZero:
        need(0, Type::Number);
        for (int i = 1; i < argc; ++i) need(i, Type::Number);
        n.type = Type::Char;
        // Uses the same default and limits as eval_call, so that the declared width matches the
        // string produced: STR(X) is 10 wide and STR(X, 300) is 255. A computed width is known
        // only at evaluation.
        n.width = argc < 2                    ? 10
                  : literal_int(n.args[1], v) ? static_cast<int>(v < 1     ? 1
                                                                 : v > 255 ? 255
                                                                           : v)
                                              : -1;
        break;
      case Fn::Dtos:
      case Fn::Dtoc:
        need(0, Type::Date);
        n.type = Type::Char;
        n.width = 8;
        break;
      case Fn::Ctod:
        need(0, Type::Char);
        n.type = Type::Date;
        break;
      case Fn::RecNo:
        n.type = Type::Number;
        prog_.recno = true;
        break;
      case Fn::Deleted:
        n.type = Type::Logical;
        prog_.deleted = true;
        break;
      case Fn::If:
        need(0, Type::Logical);
        // The node has one type for both outcomes, so the branches must agree; otherwise operators
        // around the IF could not be checked at compile time.
        if (arg_type(1) != arg_type(2))
          type_fail(std::string("IF branches of types ") + type_name(arg_type(1)) + " and " +
                    type_name(arg_type(2)));
        n.type = arg_type(1);
        n.width = at(n.args[1]).width == at(n.args[2]).width ? at(n.args[1]).width : -1;
        break;
      case Fn::Padr:
        // The first argument is not checked because PADR accepts a value of any type and turns it
        // into text itself.
        need(1, Type::Number);
        if (argc > 2) need(2, Type::Char);
        n.type = Type::Char;
        n.width = literal_int(n.args[1], v) ? static_cast<int>(v < 0            ? 0
                                                               : v > kMaxString ? kMaxString
                                                                                : v)
                                            : -1;
        break;
      case Fn::AllTrim:
      case Fn::Trim:
        need(0, Type::Char);
        n.type = Type::Char;
        break;
      case Fn::Val:
        need(0, Type::Char);
        n.type = Type::Number;
        break;
      case Fn::Left:
        need(0, Type::Char);
        need(1, Type::Number);
        n.type = Type::Char;
        // The result cannot be longer than its source: for a 10-byte field LEFT(F, 3) is 3 wide
        // and LEFT(F, 20) is 10.
        if (literal_int(n.args[1], v) && at(n.args[0]).width >= 0)
          n.width = static_cast<int>(v < 0 ? 0 : v < at(n.args[0]).width ? v : at(n.args[0]).width);
        break;
      case Fn::Substr:
        need(0, Type::Char);
        need(1, Type::Number);
        if (argc > 2) need(2, Type::Number);
        n.type = Type::Char;
        break;
      case Fn::Len:
        need(0, Type::Char);
        n.type = Type::Number;
        break;
      case Fn::Empty:
        n.type = Type::Logical;
        break;
    }
    return add(std::move(n));
  }

  // A view into Program::text, which must outlive the parser.
  std::string_view s_;
  const std::vector<DbfField>& fields_;
  Expr::Program& prog_;
  size_t i_ = 0;
  Token tok_;
  int depth_ = 0;
};

// --- evaluation ------------------------------------------------------------------

// xBase's non-exact comparison: the left side is compared on the length of the
// right side; an empty right side equals everything.
int compare_nonexact(const std::string& a, const std::string& b) {
  if (b.empty()) return 0;
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = std::memcmp(a.data(), b.data(), n);
  // Where the common part differs, it decides. Otherwise a left side at least as long as the right
  // counts as equal: "ABC" against "AB" gives 0, while "AB" against "ABC" gives -1. Swapping the
  // operands can therefore change the answer.
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : 0;
}

// Returns a negative, zero or positive result. `exact` matters only for text: with it, lengths
// must match too, so "A" and "A " differ. Logical false sorts before true.
int compare_values(const Value& a, const Value& b, bool exact) {
  switch (a.type()) {
    case Type::Char: {
      if (!exact) return compare_nonexact(a.str(), b.str());
      int c = a.str().compare(b.str());
      // std::string compares char, which may be signed; bytes compare unsigned.
      size_t n = a.str().size() < b.str().size() ? a.str().size() : b.str().size();
      int m = std::memcmp(a.str().data(), b.str().data(), n);
      if (m != 0) return m < 0 ? -1 : 1;
      return c == 0 ? 0 : a.str().size() < b.str().size() ? -1 : 1;
    }
    case Type::Number: {
      auto c = a.num() <=> b.num();
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case Type::Logical:
      return static_cast<int>(a.logical()) - static_cast<int>(b.logical());
    case Type::Date:
      return a.date() < b.date() ? -1 : a.date() > b.date() ? 1 : 0;
  }
  return 0;
}

std::string rtrim(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Accepts tabs and line ends as blank, unlike rtrim, which removes spaces only. Empty text is
// blank as well.
bool blank_text(const std::string& s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

[[noreturn]] void eval_fail(const Expr::Program& p, const std::string& what) {
  throw RtError("BASE", EG_ARG, SUB_EXPR, "Argument error: " + what, {}, p.text);
}

// Clamps a numeric argument used as a count or width.
long long count_arg(const Expr::Program& p, const Value& v, long long lo, long long hi, const char* fn) {
  // The limits are tested on the Decimal first, so a huge number is clamped instead of overflowing
  // in to_int(). Within the limits a fraction is cut: 2.9 counts as 2.
  Decimal d = v.num();
  if (d > Decimal(hi)) {
    // With kMaxString as the upper limit, which PADR passes, a larger value is an error. With a
    // lower limit it is reduced without notice, so a STR width of 300 becomes 255.
    if (hi == kMaxString) eval_fail(p, std::string(fn) + " length too large");
    return hi;
  }
  if (d < Decimal(lo)) return lo;
  return d.to_int();
}

Value eval_node(const Expr::Program& p, int i, const RecordRef& rec, const EvalEnv& env);

// Arguments are evaluated only when a case asks for them through arg(). parse_call has already
// checked their number and types, which is why the cases read str(), num() or date() directly.
Value eval_call(const Expr::Program& p, const Node& n, const RecordRef& rec, const EvalEnv& env) {
  auto arg = [&](int k) { return eval_node(p, n.args[k], rec, env); };
  int argc = static_cast<int>(n.args.size());
  switch (n.fn) {
    case Fn::Upper: {
      Value v = arg(0);
      for (auto& c : v.str())
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      return v;
    }
    case Fn::Str:
    case Fn::StrZero: {
      Decimal x = arg(0).num();
      int w = argc > 1 ? static_cast<int>(count_arg(p, arg(1), 1, 255, "STR")) : 10;
      int d = argc > 2 ? static_cast<int>(count_arg(p, arg(2), 0, Decimal::kMaxScale, "STR")) : 0;
      std::string s = x.str(w, d);
      // Asterisks mean the number did not fit and are left as they are. Otherwise blanks and the
      // sign become zeros and the sign returns to the front: STRZERO(-5, 4) goes from "  -5"
      // through "0005" to "-005".
      if (n.fn == Fn::StrZero && s[0] != '*') {
        bool neg = s.find('-') != std::string::npos;
        for (auto& c : s)
          if (c == ' ' || c == '-') c = '0';
        if (neg) s[0] = '-';
      }
      return Value(std::move(s));
    }
    case Fn::Dtos:
      return Value(arg(0).date().dtos());
    case Fn::Dtoc:
      return Value(arg(0).date().dtoc());
    case Fn::Ctod:
      return Value(Date::ctod(arg(0).str(), env.epoch));
    case Fn::RecNo:
      return Value(static_cast<long long>(rec.recno));
    case Fn::Deleted:
      // Byte 0 of a record is its deletion flag. Without a record image the answer is false.
      return Value(rec.data != nullptr && rec.data[0] == '*');
    case Fn::If:
      // Only the chosen branch is evaluated, so an error that the other one would raise does not
      // appear.
      return arg(0).logical() ? arg(1) : arg(2);
    case Fn::Padr: {
      Value v = arg(0);
      std::string s;
      switch (v.type()) {
        case Type::Char:
          s = std::move(v.str());
          break;
        case Type::Number:
          s = v.num().to_string();
          break;
        case Type::Date:
          s = v.date().dtoc();
          break;
        case Type::Logical:
          s = v.logical() ? "T" : "F";
          break;
      }
      size_t w = static_cast<size_t>(count_arg(p, arg(1), 0, kMaxString, "PADR"));
      char fill = ' ';
      if (argc > 2) {
        Value f = arg(2);
        if (!f.str().empty()) fill = f.str()[0];
      }
      // Cuts as well as pads: PADR("ABC", 2) gives "AB" and PADR("AB", 4, "*") gives "AB**". An
      // empty fill argument leaves the blank in place.
      s.resize(w, fill);
      return Value(std::move(s));
    }
    case Fn::AllTrim: {
      std::string s = rtrim(arg(0).str());
      size_t k = 0;
      while (k < s.size() && s[k] == ' ') ++k;
      return Value(s.substr(k));
    }
    case Fn::Trim:
      return Value(rtrim(arg(0).str()));
    case Fn::Val:
      return Value(Decimal::val(arg(0).str()));
    case Fn::Left: {
      std::string s = arg(0).str();
      long long k = count_arg(p, arg(1), 0, static_cast<long long>(s.size()), "LEFT");
      return Value(s.substr(0, static_cast<size_t>(k)));
    }
    case Fn::Substr: {
      std::string s = arg(0).str();
      long long len = static_cast<long long>(s.size());
      // The limits reach one past each end so that out-of-range positions stay out of range. For
      // "HELLO", start -2 becomes 5 - 2 + 1 = 4 and yields "LO"; -6 or less becomes 0 and then 1;
      // 6 or more yields an empty string.
      long long start = count_arg(p, arg(1), -len - 1, len + 1, "SUBSTR");
      if (start < 0) start = len + start + 1;  // counted from the end
      if (start < 1) start = 1;
      if (start > len) return Value(std::string());
      // Without a count the whole length is used; substr() stops at the end of the string by
      // itself.
      long long count = argc > 2 ? count_arg(p, arg(2), 0, len, "SUBSTR") : len;
      return Value(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
    }
    case Fn::Len:
      return Value(static_cast<long long>(arg(0).str().size()));
    case Fn::Empty: {
      Value v = arg(0);
      switch (v.type()) {
        case Type::Char:
          return Value(blank_text(v.str()));
        case Type::Number:
          return Value(v.num().is_zero());
        case Type::Logical:
          return Value(!v.logical());
        case Type::Date:
          return Value(v.date().blank());
      }
    }
  }
  return Value();
}

// Evaluates one node and, through arg(), its operands. `rec.data` may be null, in which case
// fields read as if the record were blank.
Value eval_node(const Expr::Program& p, int i, const RecordRef& rec, const EvalEnv& env) {
  const Node& n = p.nodes[i];
  auto arg = [&](int k) { return eval_node(p, n.args[k], rec, env); };
  switch (n.op) {
    case Op::Lit:
      return n.lit;
    case Op::Field:
      if (!rec.data) {
        // No record (an empty image): the blank value of the field.
        std::string blank(n.field.offset + n.field.len, ' ');
        return decode_field(n.field, blank.data());
      }
      return decode_field(n.field, rec.data);
    case Op::Neg:
      return Value(-arg(0).num());
    case Op::Not:
      return Value(!arg(0).logical());
    case Op::And:
      // The right side is evaluated only when the left side is true; for OR, only when it is
      // false. A condition can thus protect the one after it from failing.
      return Value(arg(0).logical() && arg(1).logical());
    case Op::Or:
      return Value(arg(0).logical() || arg(1).logical());
    case Op::Add: {
      Value a = arg(0), b = arg(1);
      if (a.is_char()) {
        if (a.str().size() + b.str().size() > static_cast<size_t>(kMaxString))
          eval_fail(p, "string too long");
        a.str() += b.str();
        return a;
      }
      if (a.is_number() && b.is_number()) return Value(a.num() + b.num());
      // Only whole days are added: a date plus 1.9 moves by one day.
      if (a.is_date()) return Value(a.date() + b.num().to_int());
      return Value(b.date() + a.num().to_int());
    }
    case Op::Sub: {
      Value a = arg(0), b = arg(1);
      if (a.is_char()) {
        if (a.str().size() + b.str().size() > static_cast<size_t>(kMaxString))
          eval_fail(p, "string too long");
        // The left side's trailing blanks move behind the right side: "AB  " - "CD" gives "ABCD
        // ", as long as the two together.
        std::string t = rtrim(a.str());
        size_t blanks = a.str().size() - t.size();
        t += b.str();
        t.append(blanks, ' ');
        return Value(std::move(t));
      }
      if (a.is_number()) return Value(a.num() - b.num());
      if (b.is_date()) return Value(static_cast<long long>(a.date() - b.date()));
      return Value(a.date() - b.num().to_int());
    }
    case Op::Mul:
      return Value(arg(0).num() * arg(1).num());
    case Op::Div: {
      Decimal a = arg(0).num(), b = arg(1).num();
      // Ten decimals beyond the more precise operand: 1 / 3 gives 0.3333333333. Decimal::divide
      // caps the scale at 18 and returns 0 for a zero divisor.
      int s = (a.scale() > b.scale() ? a.scale() : b.scale()) + kDivScale;
      return Value(Decimal::divide(a, b, s));
    }
    case Op::Mod: {
      Decimal a = arg(0).num(), b = arg(1).num();
      if (b.is_zero()) return Value(Decimal());
      // The remainder takes the sign of the left operand. For 7 % 4, 1.75 rounds to 2; 2 × 4
      // exceeds 7, so the quotient drops to 1 and the result is 3. For -7 % 4 the same steps give
      // -1 and -3. A quotient beyond 64 bits raises a numeric overflow.
      Decimal q = Decimal(Decimal::divide(a, b, 0).to_int());
      // divide() rounds; the quotient of a remainder truncates toward zero.
      if ((q * b).abs() > a.abs()) q = q - Decimal(q.sign());
      return Value(a - q * b);
    }
    case Op::EqExact:
      return Value(compare_values(arg(0), arg(1), true) == 0);
    case Op::Eq:
      return Value(compare_values(arg(0), arg(1), false) == 0);
    // Uses the same non-exact rule as "=", so "ABC" <> "AB" is false.
    case Op::Ne:
      return Value(compare_values(arg(0), arg(1), false) != 0);
    case Op::Lt:
      return Value(compare_values(arg(0), arg(1), false) < 0);
    case Op::Le:
      return Value(compare_values(arg(0), arg(1), false) <= 0);
    case Op::Gt:
      return Value(compare_values(arg(0), arg(1), false) > 0);
    case Op::Ge:
      return Value(compare_values(arg(0), arg(1), false) >= 0);
    case Op::Contains: {
      Value a = arg(0), b = arg(1);
      // Tests whether the left text occurs inside the right, byte for byte and with case. An empty
      // left side counts as not contained, although find() would report a match.
      return Value(!a.str().empty() && b.str().find(a.str()) != std::string::npos);
    }
    case Op::Call:
      return eval_call(p, n, rec, env);
  }
  return Value();
}

}  // namespace

Expr Expr::compile(std::string_view text, const std::vector<DbfField>& fields) {
  auto prog = std::make_shared<Program>();
  prog->text = std::string(text);
  // The parser is given the program's own copy of the text, not the caller's view. A syntax error
  // leaves through here as an exception and the unfinished program is released.
  Parser parser(prog->text, fields, *prog);
  prog->root = parser.parse_all();
  Expr e;
  e.prog_ = std::move(prog);
  return e;
}

const std::string& Expr::text() const {
  // Static, so the reference returned for an Expr without a program stays valid after the call.
  static const std::string empty;
  return prog_ ? prog_->text : empty;
}

Type Expr::type() const { return prog_ ? prog_->nodes[prog_->root].type : Type::Logical; }
int Expr::width() const { return prog_ ? prog_->nodes[prog_->root].width : -1; }

// An Expr without a program has no value, so this throws, whereas test() treats it as a condition
// that holds.
Value Expr::eval(const RecordRef& rec, const EvalEnv& env) const {
  if (!prog_) throw RtError("BASE", EG_ARG, SUB_EXPR, "Argument error: empty expression");
  return eval_node(*prog_, prog_->root, rec, env);
}

// Returns a copy in which the parts that do not depend on RECNO() are replaced by their values for
// `rec`. In RECNO() + VAL(CODE) * 2 the whole product becomes one literal. The usage flags are
// copied unchanged, so uses_field() and uses_deleted() still describe the expression as written.
Expr Expr::for_record(const RecordRef& rec, const EvalEnv& env) const {
  if (!prog_) return *this;
  auto prog = std::make_shared<Program>(*prog_);
  std::vector<int8_t> reads(prog->nodes.size(), -1);  // reads RECNO(): -1 not known yet
  auto reads_recno = [&](auto& self, int i) -> bool {
    if (reads[i] < 0) {
      const Node& n = prog->nodes[i];
      bool r = n.op == Op::Call && n.fn == Fn::RecNo;
      // The recursive call stands before "|| r" so that every operand is visited. In the other
      // order a true r would skip the rest and leave them at -1, which fix() takes for a use of
      // RECNO().
      for (int a : n.args) r = self(self, a) || r;
      reads[i] = r;
    }
    return reads[i] != 0;
  };
  // Must run before fix(), which only reads the results.
  reads_recno(reads_recno, prog->root);
  auto fix = [&](auto& self, int i) -> void {
    Node& n = prog->nodes[i];
    if (!reads[i]) {
      if (n.op == Op::Lit) return;
      try {
        // Evaluated on the original program, where index i names the same node. The copy is
        // changed only after this succeeds, so a failure leaves the node intact and the loop below
        // tries its operands separately.
        Value v = eval_node(*prog_, i, rec, env);
        n.op = Op::Lit;
        n.lit = std::move(v);
        // The former operands stay in the vector unused; removing them would shift the indexes
        // held by other nodes.
        n.args.clear();
        return;
      } catch (const std::exception&) {
        // An IIF branch that is never taken, say: evaluated only where the original would be.
      }
    }
    for (int a : n.args) self(self, a);
  };
  fix(fix, prog->root);
  Expr e;
  e.prog_ = std::move(prog);
  return e;
}

// An Expr without a program accepts every record. The result type is checked before evaluation, so
// a non-logical condition fails whatever the record holds.
bool Expr::test(const RecordRef& rec, const EvalEnv& env) const {
  if (!prog_) return true;
  if (type() != Type::Logical)
    throw RtError("BASE", EG_ARG, SUB_EXPR, "Argument error: condition is not logical", {}, prog_->text);
  return eval_node(*prog_, prog_->root, rec, env).logical();
}

// `index` is the position in the field list given to compile. A position beyond that list, or an
// Expr without a program, answers false.
bool Expr::uses_field(size_t index) const {
  return prog_ && index < prog_->fields_used.size() && prog_->fields_used[index];
}
bool Expr::uses_recno() const { return prog_ && prog_->recno; }
bool Expr::uses_deleted() const { return prog_ && prog_->deleted; }

}  // namespace engine
