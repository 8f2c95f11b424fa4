#pragma once
// Writing the rows of a category tree table (aa_companytype, aa_goodstype):
// the key column named by the table, name, namecode, parentid (-1 at the top),
// tablecode (the code typed, or the level code when none was typed) and
// levelcode.
//
// Level codes spell a node's path, two digits a level, the digits being
// "0123456789abcdefghijklmnopqrstuvwxyz" in that order: a top-level node has
// two digits, a child its parent's code and two more, so a prefix match on
// levelcode selects a node with its whole subtree. Under one parent the first
// node gets "01", each later one the successor of the greatest code among its
// siblings (the second digit runs fastest; "00" is never given; after "zz"
// the parent is full). A node keeps its levelcode and parentid for life.
//
// Every routine opens its own connection; reads and writes of one call run in
// one write transaction, so two sessions adding under one parent can never
// give out the same level code.
#include <QString>
#include <optional>

namespace basedata {

inline const QString kLevelDigits = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");

// The code after `greatest` (the greatest sibling code, empty when there is
// none) for a child of `parentCode`; none when the last two digits are "zz".
// A character outside the digits is followed by "0".
std::optional<QString> NextLevelCode(const QString& parentCode, const QString& greatest);

struct CategoryNodeInsert {
  QString table;     // "aa_companytype" or "aa_goodstype"
  QString keyField;  // "companytypeid" or "goodstypeid"
  QString name;
  QString namecode;
  int parentId = -1;  // -1 for a top-level node
  QString code;       // typed code; empty: the level code is stored as the code
};

// Result "" when the row was inserted (`newKey`, when given, receives its
// key); otherwise nothing was written and the result is one of
//   "节点溢出！"   the parent holds its last code ("zz") already;
//   "编号重复，请重新输入！"   a node already carries the typed code;
//   "您所选择的隶属于(父项)已被其他用户删除，请重新选择！"   the parent is gone;
//   "保存失败！"   a database failure (logged "A_10001").
// With no code typed, no duplicate test is made on the empty code: the level
// code becomes the code, stepped on past any code a node carries already.
QString InsertNewNode(const CategoryNodeInsert& node, int* newKey = nullptr);

// Changes the name (and its mnemonic) when `nameChanged`, and always the code,
// of the node `nodeId`. The code is tested against the other nodes only when it
// changed and is not empty. Result "" or the refusal / failure text of the
// update helper ("保存失败！该资料不存在！", "保存失败！编号重复！", "保存失败！").
QString UpdateCategoryNode(const QString& table, const QString& keyField, int nodeId, const QString& name,
                           bool nameChanged, const QString& code, bool codeChanged);

inline const QString kCategoryHasChildren = QStringLiteral("该类别包含下级分类，请先删除下级分类！");

// Deletes the node `key` unless a row names it as its parent (then
// kCategoryHasChildren, nothing deleted). "" after the commit, "删除失败！" on a
// database failure (logged "A_10003").
QString DeleteCategoryNode(const QString& table, const QString& keyField, int key);

}  // namespace basedata
