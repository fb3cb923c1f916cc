// Set-up shared by the program's grids (QTableView over a model of our own).
#pragma once

class QTableView;

namespace quelmo {

// Fits every column to the rows the view shows, each at most three quarters of the grid's
// width; a view with exactly one column narrower than 100 pixels gets it widened to 100.
void BestFitGridColumns(QTableView* view);

// Cell hints on (a cell whose text does not fit shows it whole as a tool tip) and rows not
// resizable by the user.
void InitGridViewOptions(QTableView* view);

}  // namespace quelmo
