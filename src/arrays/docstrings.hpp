#pragma once
// What help() shows for the sibling's functions: the text signature, the
// "--" line that separates it, then what the function does and its errors.
// The stubs in stubs/veltranefunc_arrays-stubs carry the same text for
// editors (tests/test_help.py holds the two together).

namespace vf::py::doc {

inline constexpr char quad_tocoo[] =
    "quad_tocoo(qubo, binindex_index)\n--\n\n"
    "The entries of a form over binary indices as coordinate arrays.\n"
    "\n"
    "binindex_index names binary index b: by one integer, binindex_index[b], in a\n"
    "one-dimensional sequence or array (plain names), or by a pair of integers,\n"
    "row b of a table of pairs. Returns (variables, rows, cols, coefs): variables\n"
    "are the distinct names that the entries use, ascending (a uint64 Array for\n"
    "plain names, a list of tuples for pairs), and entry k is\n"
    "(variables[rows[k]], variables[cols[k]]) with coefficient coefs[k]. rows and\n"
    "cols are uint32 and coefs float32 Arrays, which numpy.asarray and memoryview\n"
    "read in place. Entries with equal names are added in row order; zeros are\n"
    "kept.\n"
    "\n"
    "Raises ValueError for a names table too short for the form or of the wrong\n"
    "shape, naming the first binary index without a name or the first name of\n"
    "more than two numbers, and for a form missing a row list, naming qubo; and\n"
    "MemoryError, before any memory is taken, for a result that cannot fit.";

inline constexpr char quad_tovectors[] =
    "quad_tovectors(qubo, binindex_index)\n--\n\n"
    "A form over binary indices as the vectors of a binary quadratic model.\n"
    "\n"
    "binindex_index names binary index b: by one integer, binindex_index[b], in a\n"
    "one-dimensional sequence or array (plain names), or by a pair of integers,\n"
    "row b of a table of pairs. Returns (variables, linear, rows, cols, coefs):\n"
    "variables as quad_tocoo gives them, linear[i] (float32) the diagonal entry\n"
    "of variables[i] (0.0 when it has none), and rows, cols, coefs the\n"
    "off-diagonal entries as quad_tocoo gives them. dimod takes them in one call\n"
    "(to_bqm makes that call):\n"
    "\n"
    "    dimod.BinaryQuadraticModel.from_numpy_vectors(\n"
    "        linear, (rows, cols, coefs), offset, dimod.BINARY,\n"
    "        variable_order=variables)\n"
    "\n"
    "Entries with equal names are added in row order. A binary index with no\n"
    "entry is not among the variables.\n"
    "\n"
    "Raises ValueError for a names table too short for the form or of the wrong\n"
    "shape, naming the first binary index without a name or the first name of\n"
    "more than two numbers, and for a form missing a row list, naming qubo; and\n"
    "MemoryError, before any memory is taken, for a result that cannot fit.";

inline constexpr char quad_fromcoo[] =
    "quad_fromcoo(rows, cols, coefs)\n--\n\n"
    "A Quad in form from the entries (rows[k], cols[k], coefs[k]), in any order.\n\n"
    "Rows come out strictly ascending and columns strictly ascending within a\n"
    "row; the entries of one (row, column) pair are added in list order, and zeros\n"
    "are kept. An entry stays on its own side of the diagonal: (1, 0) and (0, 1)\n"
    "are different entries.\n\n"
    "Raises ValueError when the three lists differ in length, OverflowError for a\n"
    "negative index, and MemoryError for a result that cannot fit.";

inline constexpr char layout_bin[] =
    "layout_bin(lower_list, upper_list)\n--\n\n"
    "The tables obj_bin takes, for integer variables x_v in [lower_v, upper_v].\n\n"
    "Returns (index_binindptr, variable_A, variable_range). With m = upper - lower,\n"
    "variable v gets m.bit_length() binary digits of weights 1, 2, 4, ... and a\n"
    "last weight that makes the largest digit sum exactly m, so lower + (digit\n"
    "sum) takes every integer of the range and nothing else. Binary indices are\n"
    "consecutive from 0 in variable order.\n\n"
    "Raises ValueError, naming the variable, for bounds that are not integers,\n"
    "lower > upper, bounds beyond 2**62 or not exact in single precision, or a\n"
    "last weight that single precision cannot hold; and for lists of different\n"
    "lengths.";

inline constexpr char obj_bin_constant[] =
    "obj_bin_constant(quad, lin, variable_range)\n--\n\n"
    "The constant that obj_bin(quad, lin, ...) drops: the objective with every\n"
    "binary digit 0, sum q*R_r*R_c over the entries of quad plus sum L*R_v over\n"
    "lin, where R_v = variable_range[v][0].\n\n"
    "The result is the double nearest the exact value, in any order of terms. A\n"
    "sample's energy plus this constant is the objective's value.\n\n"
    "Raises NativeFailure, as obj_bin does, for a variable without an offset or\n"
    "for coefficient lists shorter than their index lists.";

inline constexpr char decode_bin[] =
    "decode_bin(samples, labels, binindex_index, index_binindptr, variable_A, variable_range)\n--\n\n"
    "The integers of every sample: x_v = R_v + sum_d a_{v,d} * b[p_v + d].\n"
    "\n"
    "samples is a two-dimensional buffer of 0/1 integers or bools, one row per\n"
    "sample (dimod's sampleset.record.sample); labels names its columns\n"
    "(sampleset.variables) with the names of binindex_index: plain integers, or\n"
    "pairs (as tuples, or a two-dimensional integer array); the last three are\n"
    "obj_bin's tables, which layout_bin makes. Returns a read-only Matrix of\n"
    "doubles, one row per sample and one column per variable, which\n"
    "numpy.asarray reads in place. A binary digit whose name is not among the\n"
    "labels reads as 0: a sampler leaves out variables that have no term.\n"
    "\n"
    "Raises ValueError for a label that names no binary index, a repeated label,\n"
    "a value other than 0 or 1, samples that are not a two-dimensional buffer of\n"
    "integers, a column count other than the labels', or a names table too short;\n"
    "NativeFailure for layout tables that are too short.";

inline constexpr char add_lin_list[] =
    "add_lin_list(lin_list, a_list)\n--\n\n"
    "The weighted sum of many Lin: lin_list[k] times a_list[k], summed over k, in\n"
    "one merge.\n\n"
    "Bit for bit the left fold acc = add_lin(acc, lin_list[k], 1.0, a_list[k])\n"
    "from an empty Lin: a term is f32(c*a), the terms on one index are added in\n"
    "operand order, and an index whose sum is exactly zero leaves the result.\n\n"
    "Raises ValueError naming the first operand that is out of form (indices not\n"
    "strictly ascending, lists of different lengths) or when lin_list and a_list\n"
    "differ in length, and MemoryError for a result that cannot fit.";

inline constexpr char add_quad_list[] =
    "add_quad_list(quad_list, a_list)\n--\n\n"
    "The weighted sum of many Quad: quad_list[k] times a_list[k], summed over k,\n"
    "in one merge whose cost grows with the entries read.\n\n"
    "Bit for bit the left fold acc = add_quad(acc, quad_list[k], 1.0, a_list[k])\n"
    "from an empty form, without copying the sum at every step: a term is\n"
    "f32(c*a), the terms on one entry are added in operand order, an entry whose\n"
    "sum is exactly zero leaves the result, and rows are never removed.\n\n"
    "Raises ValueError naming the first operand that is out of form, with its row\n"
    "and position, or when quad_list and a_list differ in length, and MemoryError\n"
    "for a result that cannot fit.";

inline constexpr char penalty_eq[] =
    "penalty_eq(indptr, indices, coefs, rhs, weights)\n--\n\n"
    "The penalty sum_i w_i (sum_j a_ij x_j - b_i)^2 of equality rows over\n"
    "binary variables (x*x = x), and its constant.\n"
    "\n"
    "The rows are compressed sparse rows, as scipy.sparse.csr_array holds them:\n"
    "row i holds indices[indptr[i]:indptr[i+1]], strictly ascending, with coefs\n"
    "at the same positions; b_i = rhs[i] and w_i = weights[i]. Returns (form,\n"
    "constant): the form equals add_quad_list([pow_cond_bin(Lin(row_i), -b_i),\n"
    "...], weights) bit for bit, and constant is sum_i w_i b_i^2, the double\n"
    "nearest the exact value. Keep the constant as the model's offset.\n"
    "\n"
    "Raises ValueError for rows out of form (naming the row and position), for\n"
    "arrays of different lengths, and for an indptr that does not ascend or does\n"
    "not end at len(indices); MemoryError for a result that cannot fit.";

inline constexpr char penalty_ineq[] =
    "penalty_ineq(indptr, indices, coefs, lower, upper, weights, slack_start)\n--\n\n"
    "The penalty of lower_i <= sum_j a_ij x_j <= upper_i over binary variables,\n"
    "with a slack variable per row that has room.\n"
    "\n"
    "Rows as penalty_eq's; a bound of -inf or inf means none. With least and\n"
    "greatest the sums of the row's negative and of its positive coefficients:\n"
    "a row that every assignment meets adds nothing; a row whose clipped bounds\n"
    "meet is an equality; otherwise a slack s in [0, min(upper, greatest) -\n"
    "max(lower, least)] is added, with row + s = upper when upper < greatest,\n"
    "else row - s = lower, and the row is penalised as an equality. The slack's\n"
    "digits are laid out as layout_bin lays out [0, range], numbered from\n"
    "slack_start in row order. Returns (form, constant, slack_layout), where\n"
    "slack_layout = (index_binindptr, variable_A, variable_range) has one\n"
    "variable per row (no digits for a row without a slack), as decode_bin reads\n"
    "them.\n"
    "\n"
    "Raises ValueError, naming the row, for a row that no assignment can meet\n"
    "and for coefficients or finite bounds that are not integers exact in single\n"
    "precision; otherwise as penalty_eq.";

inline constexpr char expand_bin[] =
    "expand_bin(indptr, indices, coefs, index_binindptr, variable_A, variable_range)\n--\n\n"
    "Rows over integer variables rewritten over their binary digits, with each\n"
    "row's constant.\n"
    "\n"
    "Rows as penalty_eq's, over integer variables laid out as obj_bin reads them\n"
    "(layout_bin makes the tables). Returns (indptr, indices, coefs, offsets) as\n"
    "Arrays: a variable v with coefficient a becomes the digits\n"
    "index_binindptr[v] + d with coefficients a * variable_A[v][d] (as obj_bin's\n"
    "linear part forms them), digits ascending within a row, and offsets[i] =\n"
    "sum_v a * variable_range[v][0], exact. An integer row lower <= row <= upper\n"
    "is then penalty_ineq over these rows with the bounds less offsets (and an\n"
    "equality penalty_eq with rhs less offsets).\n"
    "\n"
    "Raises ValueError for rows out of form and for a variable beyond the\n"
    "layout's tables, naming the row and position.";

inline constexpr char to_bqm[] =
    "to_bqm(qubo, names, offset=0.0)\n--\n\n"
    "The form and its constant as one dimod.BinaryQuadraticModel (BINARY).\n"
    "\n"
    "Built from quad_tovectors(qubo, names) by from_numpy_vectors, with offset as\n"
    "the model's offset, so a sample's energy is the form's value plus offset:\n"
    "pass the constants that penalty_eq, penalty_ineq, pow_cond_bin and obj_bin\n"
    "leave out. The variables are labelled by their names: ints for plain names,\n"
    "tuples for pairs.\n"
    "\n"
    "Raises ImportError without dimod (the extra veltranefunc[dimod]), which is\n"
    "imported only when the function is called; ValueError naming the first\n"
    "plain name past 2**63 - 1 that an entry uses (dimod cannot label by it);\n"
    "otherwise raises as quad_tovectors.";

}  // namespace vf::py::doc
