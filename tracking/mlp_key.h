/*
 * Ties the typed milestone keys to the text sent for them, so callers pass an enumerator and the
 * spelling stays in one switch.
 */
#pragma once
// Milestone keys of the game's funnel tracking; the event sent is the key's
// name exactly as written.
#include <string>

enum class MLPKEY {
  mlp_new_user_Reg = 0,
  mlp_new_user_home_show_first = 1,
  mlp_new_user_start_game_first = 2,
  mlp_new_user_red_cash_dialog_first_show = 3,
  mlp_new_user_red_cash_dialog_first_open = 4,
  mlp_new_user_red_cash_dialog_first_close = 5,
  mlp_red_cash_dialog_show = 6,
  mlp_red_cash_dialog_open = 7,
  mlp_red_rv_show = 8,
  mlp_red_cash_close = 9,
  mlp_game_over = 10,
  mlp_game_start = 11,
  mlp_game_finish = 12,
  mlp_enter_wujin = 13,
  mlp_enter_100ball = 14,
};

// The switch has a case for each enumerator and no default, so a compiler with switch warnings on
// can point at a key added without its text. The match is letter for letter, mixed case included:
// mlp_new_user_Reg keeps its capital R.
inline std::string MLPKEYName(MLPKEY key) {
  switch (key) {
    case MLPKEY::mlp_new_user_Reg: return "mlp_new_user_Reg";
    case MLPKEY::mlp_new_user_home_show_first: return "mlp_new_user_home_show_first";
    case MLPKEY::mlp_new_user_start_game_first: return "mlp_new_user_start_game_first";
    case MLPKEY::mlp_new_user_red_cash_dialog_first_show: return "mlp_new_user_red_cash_dialog_first_show";
    case MLPKEY::mlp_new_user_red_cash_dialog_first_open: return "mlp_new_user_red_cash_dialog_first_open";
    case MLPKEY::mlp_new_user_red_cash_dialog_first_close: return "mlp_new_user_red_cash_dialog_first_close";
    case MLPKEY::mlp_red_cash_dialog_show: return "mlp_red_cash_dialog_show";
    case MLPKEY::mlp_red_cash_dialog_open: return "mlp_red_cash_dialog_open";
    case MLPKEY::mlp_red_rv_show: return "mlp_red_rv_show";
    case MLPKEY::mlp_red_cash_close: return "mlp_red_cash_close";
    case MLPKEY::mlp_game_over: return "mlp_game_over";
    case MLPKEY::mlp_game_start: return "mlp_game_start";
    case MLPKEY::mlp_game_finish: return "mlp_game_finish";
    case MLPKEY::mlp_enter_wujin: return "mlp_enter_wujin";
    case MLPKEY::mlp_enter_100ball: return "mlp_enter_100ball";
  }
  // Reached by a value cast from a number outside 0 to 14, such as static_cast<MLPKEY>(15). It
  // also keeps the function from ending without a return value, which would be undefined
  // behaviour.
  return "";
}
